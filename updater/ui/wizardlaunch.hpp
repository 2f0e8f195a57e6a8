#pragma once
// Runs the update wizard of the program: the sheet's pages are given the application object's
// check, download scheduler, local check and upgrade tasks, and its restarts and program start.
// Thread rule: main thread (the Qt application is made on first use). Ownership: borrows the
// services for the modal run. Failure: none; the pages show what failed.

#include "updater/core/windowentry.hpp"

namespace frelvane {

void ShowUpdateWizard(const WizardWindowServices& services);

}  // namespace frelvane

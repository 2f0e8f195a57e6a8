#pragma once
// Runs the update wizard of the program: the sheet's pages are given the application object's
// check, download scheduler, local check and upgrade tasks, and its restarts and program start.
// Thread rule: main thread (the Qt application is made on first use). Ownership: borrows the
// services for the modal run. Failure: none; the pages show what failed.

#include "updater/core/windowentry.hpp"

class QWidget;

namespace frelvane {

void ShowUpdateWizard(const WizardWindowServices& services);

// Runs the offline update package dialog over `owner` with the program's settings, list and
// package maker: the settings command of the wizard and of the skinned window.
void RunMakePackageDialog(const WizardWindowServices& services, QWidget* owner);

}  // namespace frelvane

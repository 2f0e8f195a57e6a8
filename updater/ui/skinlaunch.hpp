#pragma once
// Runs the skinned window of the program: the window is given the application object's check,
// download scheduler, local check and upgrade tasks as the single worker's steps, and its
// restarts and program start.
// Thread rule: main thread (the Qt application is made on first use). Ownership: borrows the
// services for the modal run. Failure: false, with nothing shown, when the skin cannot be loaded.

#include "updater/core/windowentry.hpp"

#include <string>

namespace frelvane {

bool ShowUpdateSkinWindow(const WizardWindowServices& services, const std::string& folder);

}  // namespace frelvane

// The one routine every dialog and command uses to show a failed Status to the user: an error
// message box that names the file and line the status carries, with its reason.
//
// GUI thread only; the kit must be started. Message boxes go through the kit's prompter, so
// tests answer them. Nothing fails: an ok status shows nothing.
#pragma once

#include <string_view>

#include "frame/status.hpp"

namespace trx {

// Shows `status` in an error box with the caption `title` when it failed. Returns status.ok().
bool show_status_box(const Status& status, std::string_view title = "TRX-Flux");

}  // namespace trx

// Guard against a second running copy of the program: a lock file named after the guard.
//
// Main thread only (it keeps one lock for the whole run). Failure to create the lock file
// (no writable folder) is not reported as another instance: the program then runs unguarded.
#pragma once

#include <optional>
#include <string_view>

namespace trx {

// With a name: takes the lock "<name>.lock" (name without trailing blanks; '/' becomes '_')
// in $XDG_RUNTIME_DIR, else in the per-user cache folder, and keeps it for the rest of the
// run; true when a live process already holds it. A lock left by a process that has ended
// is taken over; a live holder's lock is never taken, however old its file.
// Without a name: releases the kept lock (and returns false).
bool single_instance_guard(std::optional<std::string_view> name);

}  // namespace trx

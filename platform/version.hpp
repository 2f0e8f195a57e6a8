// The program's own version and build time, as CMake generated them for this build.
//
// Plain C++ without Qt; constant values, callable from any thread; cannot fail.
#pragma once

#include <cstdint>

namespace trx {

struct ProgramVersion {
  int major = 0;
  int minor = 0;  // 0..9, checked when the build is configured
  int patch = 0;  // 0..9
  int tweak = 0;  // 0..9
};

ProgramVersion program_version();

// Seconds since 1970-01-01 UTC when the build was configured; stands in for a link time stamp.
std::int64_t program_build_epoch_seconds();

}  // namespace trx

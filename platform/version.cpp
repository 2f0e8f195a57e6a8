/*
 * Passes the generated build_info constants through unchanged, so every value is fixed when the
 * build is configured.
 */
#include "platform/version.hpp"

#include "trx_version.hpp"

namespace trx {

ProgramVersion program_version() {
  return {build_info::version_major, build_info::version_minor, build_info::version_patch,
          build_info::version_tweak};
}

std::int64_t program_build_epoch_seconds() { return build_info::build_epoch_seconds; }

}  // namespace trx

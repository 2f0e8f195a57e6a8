// Fuzzes the site-location file parser; every place it keeps has finite numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/trxloc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Only places the parser keeps are checked: longitude, latitude and elevation must all be
  // finite, or the run traps.
  const auto file = trx::parse_location_file(text);
  // Each section's places are checked, then looked up again by the section's name; that lookup's
  // result is ignored.
  for (const auto& section : file.sections) {
    for (const auto& p : section.places) {
      if (!std::isfinite(p.longitude) || !std::isfinite(p.latitude) ||
          !std::isfinite(p.elevation)) {
        __builtin_trap();
      }
    }
    (void)file.places_of(section.name);
  }
  return 0;
}

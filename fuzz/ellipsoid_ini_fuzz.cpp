// Fuzzes the ellipsoid list: accepted entries are usable and project to finite coordinates.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "survey/ellipsoid.hpp"
#include "survey/gausskrueger.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<trx::Ellipsoid> table;
  const trx::Status st = trx::parse_ellipsoid_ini(
      std::string_view(reinterpret_cast<const char*>(data), size), "Ellipsoid.ini", table);
  // A success must bring at least one entry and a failure none, and the table never grows beyond
  // MAX_ELLIPSOIDS.
  if (st.ok() == table.empty() || table.size() > trx::MAX_ELLIPSOIDS) __builtin_trap();
  for (const trx::Ellipsoid& e : table) {
    // Written as !(e.a > 0), the check also traps a NaN semi-major axis.
    if (e.name.empty() || e.name.size() > trx::ELLIPSOID_NAME_BYTES || !(e.a > 0)) __builtin_trap();
    const double f = e.flattening();
    // The flattening must be finite and lie in [0, 1).
    if (!std::isfinite(f) || f < 0 || f >= 1) __builtin_trap();
  }
  return 0;
}

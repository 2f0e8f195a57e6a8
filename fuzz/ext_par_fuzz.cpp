// Fuzzes the parameter set's text form as the settings file holds it: whatever is read leaves
// finite numbers and a name of at most 32 characters, and its text form reads back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frame/trxextpar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  trx::T_TRXEXTPAR p;
  (void)p.parse_ext_params(text);
  if (!std::isfinite(p.central_meridian) || !std::isfinite(p.elevation) ||
      !std::isfinite(p.longitude) || !std::isfinite(p.latitude))
    __builtin_trap();
  std::size_t chars = 0;
  for (const char c : p.ellipsoid_name) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (chars > trx::T_TRXEXTPAR::max_ellipsoid_name) __builtin_trap();
  trx::T_TRXEXTPAR q;
  if (!q.parse_ext_params(p.format_ext_params()).ok()) __builtin_trap();
  if (q.zone_width != p.zone_width || q.central_meridian != p.central_meridian ||
      q.elevation != p.elevation || q.longitude != p.longitude || q.latitude != p.latitude)
    __builtin_trap();
  return 0;
}

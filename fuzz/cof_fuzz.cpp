// Fuzzes the coefficient-file reader and the header reader of the file list; a model that
// parses is also run through one synthesis, which must not crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/coflist.hpp"
#include "app/wmmmodel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  trx::CofEntry entry;
  (void)trx::read_cof_header(text.substr(0, text.find('\n')), "fuzz.cof", entry);
  const auto parsed = trx::parse_cof(text, "fuzz.cof");
  if (parsed.status.ok()) {
    if (parsed.lines_stored < 1) __builtin_trap();
    trx::WmmModel model;
    model.set_coefficients(parsed.coefficients);
    (void)model.field(0.0f, 45.0f, 10.0f, parsed.coefficients.epoch, parsed.coefficients.epoch);
  }
  return 0;
}

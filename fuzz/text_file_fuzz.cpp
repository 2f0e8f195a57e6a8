// Fuzzes the text data file reader. Whatever it accepts must survive a save: the rows written
// with the file writer's layout (both option sets) must read back, as many as before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "survey/textfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<trx::ST_TRX_RECORD> rows;
  if (!trx::parse_text_data(bytes, "fuzz.trx", rows).ok()) {
    if (!rows.empty()) __builtin_trap();  // a refused file gives nothing
    return 0;
  }
  const trx::TextFileOptions options = {size % 2 == 0, size % 3 == 0};
  std::string saved = trx::text_file_header(options) + "\r\n";
  for (const trx::ST_TRX_RECORD& r : rows) {
    trx::append_text_record(saved, r, options);
    saved += "\r\n";
  }
  std::vector<trx::ST_TRX_RECORD> again;
  if (!trx::parse_text_data(saved, "saved.trx", again).ok() || again.size() != rows.size())
    __builtin_trap();
  return 0;
}

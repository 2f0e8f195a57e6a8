// Fuzzes the import-format loader and the text import. An input that begins with a valid
// *.trxfmt image uses that format for the rest of the input; any other input is read as a
// text file under a fixed six-column format. Whatever loads must save to the same image, and
// every data line must either import or be reported, exactly once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "survey/asciiformat.hpp"
#include "survey/asciiimport.hpp"

namespace {

trx::ST_ASCIIFORMAT six_columns() {
  trx::ST_ASCIIFORMAT f;
  f.entry(trx::AC_LINE) = {trx::SOURCE_COLUMN, 1, "i"};
  f.entry(trx::AC_POS) = {trx::SOURCE_COLUMN, 2, "i"};
  f.entry(trx::AC_DATE) = {trx::SOURCE_COLUMN, 3, "YY/MM/DD"};
  f.entry(trx::AC_TIME) = {trx::SOURCE_COLUMN, 4, "hh:mm:ss"};
  f.entry(trx::AC_FIELD) = {trx::SOURCE_COLUMN, 5, "f"};
  f.entry(trx::AC_GRAD) = {trx::SOURCE_COLUMN, 6, "f"};
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  trx::ST_ASCIIFORMAT format = six_columns();
  std::string_view text = bytes;
  trx::ST_ASCIIFORMAT loaded;
  if (trx::parse_trxfmt(bytes, "fuzz.trxfmt", loaded).ok()) {
    trx::ST_ASCIIFORMAT again;
    if (!trx::parse_trxfmt(trx::trxfmt_image(loaded), "again", again).ok() || !(again == loaded))
      __builtin_trap();
    format = loaded;
    text = bytes.substr(trx::TRXFMT_SIZE);
  }

  const trx::AsciiImport import{std::string(text)};
  const trx::AsciiImport::Preview preview = import.preview(format.skip_rows);
  for (const auto& row : preview.rows) {
    if (static_cast<int>(row.size()) != preview.column_count) __builtin_trap();
  }
  std::vector<trx::ST_TRX_RECORD> readings;
  const auto result = import.read(format, preview.column_count, readings);
  if (result.bad_channels.empty() &&
      result.imported + static_cast<int>(result.errors.size()) != result.data_lines)
    __builtin_trap();

  // Each channel's value parsing on the first data line's columns, one channel at a time.
  std::vector<std::string> columns(static_cast<std::size_t>(preview.column_count));
  if (!import.lines().empty() &&
      trx::split_line_fields(import.text(import.lines().front()), columns)) {
    for (int k = 1; k <= trx::ASCII_CHANNEL_COUNT; ++k) {
      trx::ST_TRX_RECORD r;
      (void)trx::parse_channel_value(r, k, format.entry(k), columns);
    }
  }
  return 0;
}

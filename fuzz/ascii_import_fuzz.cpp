// Fuzzes the import-format loader and the text import. An input that begins with a valid
// *.trxfmt image uses that format for the rest of the input; any other input is read as a
// text file under a fixed six-column format. Whatever loads must save to the same image, and
// every data line must either import or be reported, exactly once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/freeform.hpp"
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

// The split as the free-form reader does it, slashes kept as text.
bool reference_split(std::string_view line, std::vector<std::string>& fields) {
  std::string t(line);
  std::replace(t.begin(), t.end(), '/', '|');
  std::vector<std::string> read(fields.size());
  std::vector<trx::FreeTarget> targets;
  for (std::string& f : read) targets.emplace_back(&f);
  if (!trx::read_free(t, targets).ok()) return false;
  for (std::string& f : read) std::replace(f.begin(), f.end(), '|', '/');
  fields.swap(read);
  return true;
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

  // The line splitter agrees with the free-form reader on every line and field count.
  for (std::size_t n = 1; n <= 12 && !import.first_lines().empty(); ++n) {
    const std::string_view line = import.text(import.first_lines().front());
    std::vector<std::string> fast(n), slow(n);
    const bool ok = trx::split_line_fields(line, fast);
    if (ok != reference_split(line, slow) || (ok && fast != slow)) __builtin_trap();
    // The quick split in place gives the same texts, or leaves the line to the full split.
    std::vector<std::string_view> views;
    const trx::QuickSplit quick = trx::split_line_views(line, n, views);
    if (quick == trx::QuickSplit::too_few && ok) __builtin_trap();
    if (quick == trx::QuickSplit::split &&
        (!ok || std::vector<std::string>(views.begin(), views.end()) != fast))
      __builtin_trap();
  }

  // Each channel's value parsing on the first data line's columns, one channel at a time.
  std::vector<std::string> columns(static_cast<std::size_t>(preview.column_count));
  if (!import.first_lines().empty() &&
      trx::split_line_fields(import.text(import.first_lines().front()), columns)) {
    for (int k = 1; k <= trx::ASCII_CHANNEL_COUNT; ++k) {
      trx::ST_TRX_RECORD r;
      (void)trx::parse_channel_value(r, k, format.entry(k), columns);
    }
  }
  return 0;
}

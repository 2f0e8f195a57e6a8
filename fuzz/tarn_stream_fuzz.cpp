// Fuzzes the stream file reader: measuring, the scan and every batch; a batch never holds more
// readings than records consumed.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "survey/tarncsreader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  trx::T_TARNCSREADER reader;
  reader.open_bytes(bytes);
  const std::int64_t plain = reader.read_stream_header(false);
  const std::int64_t count = reader.read_stream_header(true);
  if (count != 0 && count != plain) __builtin_trap();
  std::vector<trx::ST_TRX_RECORD> out;
  std::int64_t seen = 0;
  for (;;) {
    const std::int64_t k = reader.read_stream_records(out, 8);
    if (k <= 0) break;
    if (static_cast<std::int64_t>(out.size()) > k || k > trx::STREAM_BATCH) __builtin_trap();
    seen += k;
  }
  if (seen > count) __builtin_trap();
  return 0;
}

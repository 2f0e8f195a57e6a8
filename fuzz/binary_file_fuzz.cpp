// Fuzzes the binary data file reader and hands what it accepts to the data model.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "survey/binaryfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trx::MemoryByteSource in(std::string_view(reinterpret_cast<const char*>(data), size));
  trx::DataFileContent content;
  if (!trx::parse_binary_data(in, "fuzz.trxb", content.lines).ok()) {
    if (!content.lines.empty()) __builtin_trap();  // a refused file gives nothing
    return 0;
  }
  trx::T_TRXDATA model;
  std::int64_t added = 0;
  if (!trx::add_to_model(content, model, "fuzz.trxb", &added).ok() ||
      added != content.reading_count()) {
    __builtin_trap();
  }
  return 0;
}

// Fuzzes the binary data file reader and hands what it accepts to the data model.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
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
  // The reader gives its arrays away; the model must come out the same as from the copies.
  trx::T_TRXDATA adopted;
  std::int64_t adopted_added = 0;
  if (!trx::add_to_model(std::move(content), adopted, "fuzz.trxb", &adopted_added).ok() ||
      adopted_added != added || adopted.survey_count() != model.survey_count() ||
      adopted.base_count() != model.base_count() ||
      adopted.count_survey_records() != model.count_survey_records()) {
    __builtin_trap();
  }
  return 0;
}

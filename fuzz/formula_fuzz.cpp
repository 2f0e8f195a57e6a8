// Fuzz target: compile any text as a formula over the condition tool's twelve names, then
// evaluate it with twelve values taken from the input's tail. Must never crash, hang or trip a
// sanitizer; a compiled formula must evaluate without reading outside its values.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "formula/formulaeval.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static trx::FormulaModule module;
  trx::T_FORMULAEVALCLASS f(module);
  f.set_variable_names("ID pos field gradient corrD err lat long GPSX GPSY GPSZ time");

  // The last 96 bytes (when present) give the twelve values, any bit pattern (NaN, inf, ...).
  double values[12] = {7, 1, 48000, 0.5, 48000, 2, 45, 9, 100, 200, 150, 12.5};
  std::size_t text_size = size;
  if (size >= sizeof values + 1) {
    text_size = size - sizeof values;
    std::memcpy(values, data + text_size, sizeof values);
  }
  const std::string_view text(reinterpret_cast<const char*>(data), text_size);

  std::string message;
  const int32_t handle = f.compile_formula(text, message);
  if (handle != 0) {
    f.evaluate_formula(values);
    f.evaluate_formula(std::span<const double>(values, 3));  // may be too few: must say so
  }
  return 0;
}

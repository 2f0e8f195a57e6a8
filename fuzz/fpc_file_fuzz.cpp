// Fuzzes the DVX *.fpc reader: a mean is finite whenever the file is accepted.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "survey/dvximport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  double mean = 0;
  const trx::Status st = trx::FpcReader::mean_value(
      std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.fpc", mean);
  if (st.ok() && !std::isfinite(mean)) __builtin_trap();
  std::int32_t line = 0;
  if (trx::parse_dvx_line_number(std::string_view(reinterpret_cast<const char*>(data), size),
                                 line) &&
      (line < -99999 || line > 99999))
    __builtin_trap();
  return 0;
}

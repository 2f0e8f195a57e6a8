// Conversion to single data.
#include "app/singledata.hpp"

#include <new>

#include "survey/trxdata.hpp"

namespace trx {

SinglePositionEnd single_position_end(std::int32_t n, std::int32_t from,
                                      std::int32_t step) noexcept {
  // Example: n = 10, from = 100, step = -5 gives 100 + 9 * -5 = 55, which is within the limits.
  const std::int64_t to = std::int64_t{from} + (std::int64_t{n} - 1) * std::int64_t{step};
  return {to, to >= -single_position_limit && to <= single_position_limit};
}

std::vector<ST_TRX_RECORD> single_records(std::span<const ST_TRX_RECORD> records, std::int32_t line,
                                          std::int32_t from, std::int32_t step) {
  // The records are copied, so the source records keep their line, positions and modes.
  std::vector<ST_TRX_RECORD> out(records.begin(), records.end());
  // The running position is kept in 64 bits so the increment cannot overflow; each record gets it
  // narrowed to 32 bits.
  std::int64_t pos = from;
  for (ST_TRX_RECORD& r : out) {
    r.Line = line;
    r.Pos = static_cast<std::int32_t>(pos);
    pos += step;
    if (r.M == 'A') r.M = 'S';
    if (r.M == 'Z') r.M = 'G';
  }
  return out;
}

bool convert_to_single_line(T_TRXDATA& model, std::span<const ST_TRX_RECORD> records,
                            std::int32_t line, std::int32_t from, std::int32_t step) {
  // A std::bad_alloc thrown while copying the records or adding the line becomes a false return.
  try {
    const std::vector<ST_TRX_RECORD> stations = single_records(records, line, from, step);
    return model.add_survey_line(line, stations);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace trx

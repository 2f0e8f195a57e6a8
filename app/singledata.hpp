// Conversion of a base-station line's readings into a survey line ("single data"): the station
// numbering and the hand-over to the data model.
//
// Plain C++; no state; the model's thread rule applies (one thread). Failure is a value: the
// conversion returns false, with the model and its tree unchanged, when memory runs out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "survey/typedef.hpp"

namespace trx {

class T_TRXDATA;

// Limits of line numbers, first positions and last positions the conversion accepts.
inline constexpr std::int32_t single_position_limit = 99999;  // -99999..99999
inline constexpr std::int32_t single_step_limit = 100;        // steps -100..100

struct SinglePositionEnd {
  std::int64_t to = 0;  // position of the last station
  bool ok = false;      // to lies within -single_position_limit..single_position_limit
};

// Position of the last of n stations numbered from `from` in steps of `step` (either sign):
// to = from + (n - 1) * step, computed in 64 bits so that no count or step can overflow. For
// n < 1 the same formula applies (n = 0 gives from - step).
[[nodiscard]] SinglePositionEnd single_position_end(std::int32_t n, std::int32_t from,
                                                    std::int32_t step) noexcept;

// The records as stations of survey line `line`: record k (from 1) gets Line = line and
// Pos = from + (k - 1) * step; mode 'A' becomes 'S', 'Z' becomes 'G'; every other field and
// every other mode stays. Positions beyond the 32-bit range wrap, so callers check
// single_position_end first. Throws std::bad_alloc when memory runs out.
[[nodiscard]] std::vector<ST_TRX_RECORD> single_records(std::span<const ST_TRX_RECORD> records,
                                                        std::int32_t line, std::int32_t from,
                                                        std::int32_t step);

// Appends single_records(...) to survey line `line` of the model (a new line and tree item when
// it has none). The source records are not changed. False, with model and tree unchanged, when
// memory runs out; true otherwise (also for no records, which adds nothing).
[[nodiscard]] bool convert_to_single_line(T_TRXDATA& model, std::span<const ST_TRX_RECORD> records,
                                          std::int32_t line, std::int32_t from, std::int32_t step);

}  // namespace trx

// Builds readings and lines in code for the tests and benchmarks of app/: up to millions of
// records with predictable positions, fields and times, or given lists of them.
//
// Any thread; plain values returned by value; nothing fails (lists shorter than n are cycled).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "survey/typedef.hpp"

namespace trx::test {

// What make_records and make_line put into record i (1-based).
struct LINE_SHAPE {
  std::int32_t line_number = 1;     // Line of every record
  std::int32_t first_position = 1;  // Pos = first_position + (i-1) * position_step
  std::int32_t position_step = 1;
  double first_field = 50000.0;  // Field = first_field + (i-1) * field_step
  double field_step = 1.0;
  ST_TIME date{{2026, 5, 4}};  // Date and Time of record 1; record i lies
  ST_TIME time{{8, 0, 0}};     // (i-1) * seconds_step later (the date rolls on)
  std::int32_t seconds_step = 1;
  // When not empty, element (i-1) mod size replaces the rule above.
  std::vector<std::int32_t> positions;
  std::vector<double> fields;
  std::vector<ST_TIME> times;  // time of day; the date stays `date`
};

// n readings of a line of the given kind (LINE_KIND_SURVEY: mode 'S', otherwise 'A').
// Besides Pos, Field, Date and Time, record i holds Grad = i/10, CorrD = Field - 20,
// Err = (i mod 10)/10, GPS_X = 500000 + 2i, GPS_Y = 6000000 + i, GPS_Z = 100 + (i mod 7),
// Latitude = 60 + i/1e5, Longitude = 25 + i/1e5, A = i mod 10, D = 0.5, Note = 1.
std::vector<ST_TRX_RECORD> make_records(std::int32_t n, std::int16_t kind,
                                        const LINE_SHAPE& shape = {});

// A line of n such records: number shape.line_number, the given kind, tree id 0, and for a
// base-station line the date shape.date (0/0/0 for a survey line).
ST_TRX_LINE make_line(std::int32_t n, std::int16_t kind, const LINE_SHAPE& shape = {});

// Values of one field of every record of a line, in order.
std::vector<std::int32_t> positions_of(std::span<const ST_TRX_RECORD> records);
std::vector<double> fields_of(std::span<const ST_TRX_RECORD> records);

}  // namespace trx::test

// Readings and lines built in code for tests and benchmarks.
#include "tests/app/line_builder.hpp"

#include <cstddef>

namespace trx::test {

namespace {

// Picks element i mod size, so a short list repeats: with 3 elements, i = 4 gives element 1.
// Callers use it only when the list is not empty.
template <typename T>
const T& cycled(const std::vector<T>& list, std::int32_t i) {
  return list[static_cast<std::size_t>(i) % list.size()];
}

}  // namespace

std::vector<ST_TRX_RECORD> make_records(std::int32_t n, std::int16_t kind,
                                        const LINE_SHAPE& shape) {
  // A negative or zero n gives an empty vector, and the loop below then does not run.
  std::vector<ST_TRX_RECORD> records(n > 0 ? static_cast<std::size_t>(n) : 0);
  ST_TIME date = shape.date;
  ST_TIME time = shape.time;
  for (std::int32_t k = 0; k < n; ++k) {
    // i is the 1-based number used by the derived fields; k is the 0-based offset used for
    // position, field and time.
    const std::int32_t i = k + 1;
    ST_TRX_RECORD& r = records[static_cast<std::size_t>(k)];
    r.M = kind == LINE_KIND_SURVEY ? 'S' : 'A';
    r.Line = shape.line_number;
    r.Pos = shape.positions.empty()
                ? static_cast<std::int32_t>(shape.first_position +
                                            static_cast<std::int64_t>(k) * shape.position_step)
                : cycled(shape.positions, k);
    r.Field =
        shape.fields.empty() ? shape.first_field + k * shape.field_step : cycled(shape.fields, k);
    // Tests compare against Field - 20 to tell a record that was never corrected.
    r.CorrD = r.Field - 20.0;
    r.Grad = i / 10.0;
    r.Err = static_cast<float>(i % 10) / 10.0F;
    r.D = 0.5F;
    r.GPS_X = 500000.0 + 2.0 * i;
    r.GPS_Y = 6000000.0 + i;
    r.GPS_Z = 100.0 + i % 7;
    r.Latitude = 60.0 + i / 1e5;
    r.Longitude = 25.0 + i / 1e5;
    r.A = i % 10;
    r.Note = 1;
    r.Date = date;
    // With a times list the date never moves on. Otherwise add_seconds advances both date and
    // time, so the date rolls over past midnight.
    r.Time = shape.times.empty() ? time : cycled(shape.times, k);
    if (shape.times.empty()) {
      add_seconds(date, time, shape.seconds_step);
    }
  }
  return records;
}

ST_TRX_LINE make_line(std::int32_t n, std::int16_t kind, const LINE_SHAPE& shape) {
  ST_TRX_LINE line;
  line.line_number = shape.line_number;
  line.kind = kind;
  // Only non-survey lines get shape.date; a survey line keeps the date it was built with.
  if (kind != LINE_KIND_SURVEY) {
    line.date = shape.date;
  }
  line.records = make_records(n, kind, shape);
  return line;
}

std::vector<std::int32_t> positions_of(std::span<const ST_TRX_RECORD> records) {
  std::vector<std::int32_t> out;
  out.reserve(records.size());
  for (const ST_TRX_RECORD& r : records) {
    out.push_back(r.Pos);
  }
  return out;
}

std::vector<double> fields_of(std::span<const ST_TRX_RECORD> records) {
  std::vector<double> out;
  out.reserve(records.size());
  for (const ST_TRX_RECORD& r : records) {
    out.push_back(r.Field);
  }
  return out;
}

}  // namespace trx::test

// The susceptibility table as CSV: a header line and one line per rock, CR LF line ends, every
// field followed by ",". Spreadsheet-safe: names are quoted with inner quotes doubled, and a
// name that a spreadsheet would take as a formula gets an apostrophe in front.
//
// Numbers never depend on the locale (the format engine): R "(f7.1)", V "(f9.2)", the results
// in their shortest exact form (MagSusc and RemtMagntz as doubles, the angles as floats), an
// empty field for a result not computed; T0 and the readings "(f10.2)". An incomplete rock is
// an empty line. Plain functions; any thread. Failure of the write: a Status naming the file.
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "app/rock.hpp"
#include "frame/status.hpp"

namespace trx {

struct RockCsvOptions final {
  std::array<std::string, 7> column_labels;  // the rock grid's column labels
  std::array<std::string, 3> unit_texts;     // the chosen items of the three unit lists
  std::array<std::string, rock_reading_count> reading_labels;  // the readings grid's labels
  bool with_t0 = false;                                        // add the T0 column
  bool with_readings = false;                                  // add the 24 orientation readings
  bool t0_from_table = false;  // T0 is each rock's reading 1; otherwise `t0`
  double t0 = 0.0;             // nT
};

// The CSV text. `names[i]` is the name shown for rock i (at most 22 bytes are written); a
// missing entry falls back to the rock's own name.
std::string rocks_csv(std::span<const ST_ROCK> rocks, std::span<const std::string> names,
                      const RockCsvOptions& options);

// A name as a quoted CSV field.
std::string csv_quoted_name(std::string_view name);

// Writes rocks_csv(...) to `path` atomically.
Status write_rocks_csv(const std::filesystem::path& path, std::span<const ST_ROCK> rocks,
                       std::span<const std::string> names, const RockCsvOptions& options);

}  // namespace trx

// The susceptibility table as CSV.
#include "app/rockcsv.hpp"

#include <cmath>

#include "frame/atomic_save.hpp"
#include "frame/format.hpp"

namespace trx {
namespace {

constexpr std::string_view kEol = "\r\n";
// More than rock_name_bytes, because the names passed in may be longer than a rock's own name.
constexpr std::size_t kShownNameBytes = 22;

std::string trim(std::string_view s) {
  // Only spaces are trimmed; a text of nothing but spaces becomes empty.
  const auto a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// A number with a format, blanks trimmed; empty for NaN.
template <typename T>
std::string number(std::string_view format, T value) {
  if (std::isnan(value)) return {};
  return trim(compiled_format(format).format({value}));
}

void field(std::string& out, std::string_view text) {
  out += text;
  out += ',';
}

// unit_of maps each of the 7 columns to a unit list: name, R and V have none, MagSusc uses list 0,
// RemtMagntz list 1, Direction and Incidence list 2; for example "MagSusc" with unit "SI" becomes
// "MagSusc[SI]".
void header(std::string& out, const RockCsvOptions& o) {
  static constexpr std::array<int, 7> unit_of = {-1, -1, -1, 0, 1, 2, 2};
  for (std::size_t c = 0; c < o.column_labels.size(); ++c) {
    std::string label = trim(o.column_labels[c]);
    if (unit_of[c] >= 0)
      label += "[" + trim(o.unit_texts[static_cast<std::size_t>(unit_of[c])]) + "]";
    field(out, label);
  }
  // Label 0 heads the T0 column; labels 1 to 24 head the orientation readings, matching the fields
  // rock_line writes.
  if (o.with_t0) field(out, o.reading_labels[0]);
  if (o.with_readings) {
    for (std::size_t k = 1; k < o.reading_labels.size(); ++k) field(out, o.reading_labels[k]);
  }
  out += kEol;
}

void rock_line(std::string& out, const ST_ROCK& rock, std::string_view name,
               const RockCsvOptions& o) {
  // An incomplete rock gets no fields at all, only the line end, so the row count still matches
  // the rock list.
  if (rock.complete) {
    field(out, csv_quoted_name(cut_utf8(trim(name), kShownNameBytes)));
    field(out, number("(f7.1)", rock.R));
    field(out, number("(f9.2)", rock.V));
    field(out, number("(g0)", rock.MagSusc));
    field(out, number("(g0)", rock.RemtMagntz));
    field(out, number("(g0)", rock.Direction));
    field(out, number("(g0)", rock.Incidence));
    if (o.with_t0) {
      field(out, number("(f10.2)", o.t0_from_table ? double{rock.readings[0]} : o.t0));
    }
    if (o.with_readings) {
      // Starts at 1 because reading 1 is T0 and goes in the column above only when with_t0 is set.
      for (std::size_t k = 1; k < rock.readings.size(); ++k) {
        field(out, number("(f10.2)", rock.readings[k]));
      }
    }
  }
  out += kEol;
}

}  // namespace

std::string csv_quoted_name(std::string_view name) {
  std::string out = "\"";
  // A name starting with =, +, -, @, tab or CR gets an apostrophe inside the quotes: =SUM("a")
  // becomes "'=SUM(""a"")".
  if (!name.empty() && std::string_view("=+-@\t\r").find(name.front()) != std::string_view::npos)
    out += '\'';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string rocks_csv(std::span<const ST_ROCK> rocks, std::span<const std::string> names,
                      const RockCsvOptions& options) {
  std::string out;
  header(out, options);
  for (std::size_t i = 0; i < rocks.size(); ++i) {
    // A rock with no entry in names falls back to its own name.
    rock_line(out, rocks[i], i < names.size() ? std::string_view(names[i]) : rocks[i].RockName,
              options);
  }
  return out;
}

Status write_rocks_csv(const std::filesystem::path& path, std::span<const ST_ROCK> rocks,
                       std::span<const std::string> names, const RockCsvOptions& options) {
  // The whole text is built in memory first, so a failed build writes nothing.
  return atomic_save(path, rocks_csv(rocks, names, options));
}

}  // namespace trx

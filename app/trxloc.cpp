/*
 * Turns site-location text into sections of named places, and lists the area files in a folder.
 * parse_location_file walks the text one line at a time and trims trailing blanks from each line.
 * A line whose first character is "[" opens a new section. Each later non-blank line goes to
 * read_place, which keeps it only when read_free yields a name and three finite numbers.
 * read_location_file reads the whole file through read_small_file, capped at 16 MiB, and then
 * parses it. places_of searches the sections from the end, so the last section with a given name
 * wins.
 */
#include "app/trxloc.hpp"

#include <cmath>

#include "app/wmmmodel.hpp"
#include "frame/freeform.hpp"
#include "frame/util.hpp"

namespace trx {
namespace {

std::string_view trim_right(std::string_view text) {
  const auto end = text.find_last_not_of(" \t\r\f\v");
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// "[name]" -> "name": from the second character up to before the last non-blank one.
std::string section_name(std::string_view line) {
  const auto last = line.find_last_not_of(" \t\r\f\v");
  // A lone "[" has last equal to 0 and gives an empty name rather than a negative length; "[a]"
  // has last 2 and gives substr(1, 1), which is "a".
  if (last == std::string_view::npos || last < 1) return {};
  return std::string(line.substr(1, last - 1));
}

bool read_place(std::string_view line, LocationPlace& place) {
  // Parsing goes into a local copy, so a rejected line leaves the caller's place untouched.
  LocationPlace p;
  if (!read_free(line, {&p.name, &p.longitude, &p.latitude, &p.elevation}).ok()) return false;
  if (!std::isfinite(p.longitude) || !std::isfinite(p.latitude) || !std::isfinite(p.elevation)) {
    return false;
  }
  p.name = std::string(trim_right(p.name));
  place = std::move(p);
  return true;
}

}  // namespace

const std::vector<LocationPlace>* LocationFile::places_of(std::string_view name) const {
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    if (it->name == name) return &it->places;
  }
  return nullptr;
}

LocationFile parse_location_file(std::string_view text) {
  LocationFile file;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim_right(text.substr(pos, end - pos));
    // This steps past the newline; a last line without one sets pos to text.size() + 1, which ends
    // the loop.
    pos = end + 1;
    if (!line.empty() && line.front() == '[') {
      file.sections.push_back({section_name(line), {}});
      continue;
    }
    if (file.sections.empty() || line.find_first_not_of(" \t") == std::string_view::npos) {
      continue;
    }
    LocationPlace place;
    if (read_place(line, place)) file.sections.back().places.push_back(std::move(place));
  }
  return file;
}

Status read_location_file(const std::string& path, LocationFile& file) {
  std::string text;
  if (Status s = read_small_file(path, std::size_t{16} << 20, text); !s.ok()) return s;
  file = parse_location_file(text);
  return Status::success();
}

std::vector<std::string> list_location_areas(const std::string& folder) {
  std::vector<std::string> areas;
  for_each_file(
      "*.trxloc",
      [&](std::string_view name, int) {
        areas.emplace_back(name.substr(0, name.size() - 7));
        return true;
      },
      folder);
  return areas;
}

}  // namespace trx

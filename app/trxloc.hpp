// Site-location files ("*.trxloc" in the folder Location/ of the program folder): named
// places grouped in sections, for picking a survey site.
//
// File layout: a line whose first character is "[" starts a section; its name is the text from
// the second character up to the character before the last non-blank one (the closing "]").
// Every non-blank line after a header up to the next header is one place: name, longitude
// (degrees east), latitude (degrees north), elevation (metres), separated by blanks or commas
// (a name with blanks or commas is quoted). Lines before the first header are ignored.
//
// Plain C++ without Qt; values owned by the caller, any thread. Parsing is a pure function of
// the text that never fails: a place line that is not a name and three finite numbers is
// skipped. Reading a file reports a missing or oversized file as a Status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"

namespace trx {

struct LocationPlace final {
  std::string name;        // trailing blanks removed
  float longitude = 0.0f;  // degrees east
  float latitude = 0.0f;   // degrees north
  float elevation = 0.0f;  // metres
};

struct LocationSection final {
  std::string name;
  std::vector<LocationPlace> places;
};

// The sections of one area file, in file order; a header that appears twice appears twice.
struct LocationFile final {
  std::vector<LocationSection> sections;

  // The places shown for a section name: those of the last section with that header (a later
  // section of the same name wins, even when empty); nullptr when no section has the name.
  [[nodiscard]] const std::vector<LocationPlace>* places_of(std::string_view name) const;
};

LocationFile parse_location_file(std::string_view text);

// Reads and parses a site file (at most 16 MiB).
Status read_location_file(const std::string& path, LocationFile& file);

// The area names of the "*.trxloc" files (any case) in a folder ending in "/", in name order:
// each file name without its 7-character extension.
std::vector<std::string> list_location_areas(const std::string& folder);

}  // namespace trx

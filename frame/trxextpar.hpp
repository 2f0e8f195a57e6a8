// The parameter set of the projection and the survey site, and its one-line text form as kept
// in the "ExtPar" setting: 1,"WGS-84",6,117,0,110,30 (version, ellipsoid name, zone width,
// central meridian, elevation, longitude, latitude).
//
// Plain C++ without Qt. A T_TRXEXTPAR is a plain value; the program's one instance
// (ext_par()) belongs to the GUI thread. Failure: parse_ext_params returns a Status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/status.hpp"

namespace trx {

struct T_TRXEXTPAR {
  static constexpr std::size_t max_ellipsoid_name = 32;  // characters (UTF-8) of the name

  std::string ellipsoid_name = "WGS-84";  // at most 32 characters
  std::int16_t zone_width = 6;            // projection zone width in degrees, 3 or 6
  float central_meridian = 117.0f;        // degrees east
  float elevation = 0.0f;                 // metres
  double longitude = 110.0;               // site longitude, degrees east
  double latitude = 30.0;                 // site latitude, degrees north

  // Reads the set from its text form (free-form: values separated by commas or blanks, the
  // name in double quotes). Any version number is accepted. When the text does not begin with
  // a number nothing changes; otherwise the values are read in order and those read before a
  // failing one keep their new values (the caller normalises the zone width where it matters).
  // A NaN or infinite number gives back that field's default and fails; a name is cut to its
  // first 32 characters (never inside a character).
  Status parse_ext_params(std::string_view text);

  // The text form: 1,"name",zone,meridian,elevation,longitude,latitude, each number in the
  // fewest characters that read back to the same value of the field's own type; the name cut
  // as parse_ext_params cuts it.
  [[nodiscard]] std::string format_ext_params() const;

  friend bool operator==(const T_TRXEXTPAR&, const T_TRXEXTPAR&) = default;
};

// The program's parameter set (read from "ExtPar" at start, written back at the end).
T_TRXEXTPAR& ext_par();

}  // namespace trx

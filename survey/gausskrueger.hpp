// Gauss-Krueger coordinates: the forward transverse Mercator series (scale 1 on the central
// meridian, latitude of origin 0, no false northing) with the zone rules of 3- and 6-degree
// zones, and the projection of one reading with the settings of an instrument import.
//
// Plain C++ without Qt; pure functions, any thread, nothing throws.
// Units and signs: longitudes and latitudes in degrees, east and north positive; a in metres;
// eastings and northings in metres. The easting carries the zone number in front
// (z * 1,000,000 + 500,000 + offset east of the meridian); southern northings are negative.
// Valid range: |latitude| < 90, |longitude - meridian| up to a few zone widths (the series
// loses accuracy far from the meridian, as every series does). Not checked: finiteness of the
// arguments (NaN in, NaN out); callers pass ellipsoids that parse_ellipsoid_ini accepted.
#pragma once

#include <cstdint>

#include "survey/typedef.hpp"

namespace trx {

// Central meridians below this value mean "choose zone and meridian from the longitude"; the
// import dialog stores -300 for "Auto".
inline constexpr double AUTO_MERIDIAN_BELOW = -185.0;
inline constexpr double AUTO_MERIDIAN = -300.0;

// A projected point.
struct GkPoint final {
  double easting = 0;   // metres, zone number in front
  double northing = 0;  // metres from the equator
  std::int32_t zone = 0;
  double meridian = 0;  // central meridian used, degrees in [0, 360)
};

// The zone and central meridian of a longitude (degrees). Both angles are first taken into
// [0, 360), so western longitudes get standard zone numbers (-3.5 with 6-degree zones: zone
// 60, meridian 357). meridian below AUTO_MERIDIAN_BELOW: automatic (3-degree zones: the
// multiple of 3 nearest the signed longitude in [-180, 180), halves away from zero, taken into
// [0, 360), so the zone around Greenwich is zone 0 on both sides and -1.5 goes to meridian
// 357; other widths: w * (floor(lon / w) + 1) - w / 2);
// otherwise the given meridian. The zone number follows from the meridian: trunc((m + 0.0001)
// / 3) for 3-degree zones, trunc((m + 3.0001) / w) for others.
GkPoint gauss_krueger_zone(double longitude, std::int32_t zone_width, double meridian);

// Projects (longitude, latitude) in degrees on the ellipsoid of semi-major axis a (metres)
// and flattening f (0 for a sphere), with the zone rules above. The longitude difference to
// the meridian is taken into [-180, 180).
GkPoint gauss_krueger(double longitude, double latitude, std::int32_t zone_width, double meridian,
                      double a, double f);

// How an instrument import projects its readings.
struct ProjectionSettings final {
  bool has_ellipsoid = false;   // an ellipsoid is chosen
  double a = 6378137.0;         // semi-major axis, metres
  double flattening = 0.0;      // f = 1 / inverse flattening, 0 for a sphere
  std::int32_t zone_width = 6;  // 3 or 6 degrees
  double meridian = 117.0;      // degrees, or below AUTO_MERIDIAN_BELOW for automatic
};

// Fills GPS_Y (easting) and GPS_X (northing) of the reading from its Longitude and Latitude;
// both 0 when either coordinate is within 1e-8 of 0, when no ellipsoid is chosen, or when the
// result is not finite.
void project_record(ST_TRX_RECORD& reading, const ProjectionSettings& settings);

}  // namespace trx

// Gauss-Krueger coordinates against an independent transverse Mercator (a high-order series
// evaluated with 50-digit arithmetic), to a millimetre; and the zone rules east and west.
#include "survey/gausskrueger.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace trx {
namespace {

constexpr double kWgs84A = 6378137.0;
// Flattening is passed as f itself, not as its inverse.
constexpr double kWgs84F = 1 / 298.257223563;
constexpr double kMillimetre = 1e-3;

// The easting carries the zone number in its millions above a false easting of 500000. Zone 20 of
// 6° has meridian 117, so a point on it reads 20500000. Longitude −3.5 lies 0.5° west of meridian
// 357 (zone 60), just as 116.5 lies west of 117. Its easting fraction and northing therefore match
// that case exactly.
TEST(GaussKrueger, AgreesWithIndependentValuesToAMillimetre) {
  const struct Case {
    double lon, lat;
    int width;
    double meridian;
    double a, f;
    double easting, northing;
    int zone;
  } cases[] = {
      {117, 40, 6, 117, kWgs84A, kWgs84F, 20500000.000, 4429529.0303505, 20},
      {120, 40, 6, 117, kWgs84A, kWgs84F, 20756202.1288218, 4433842.5939361, 20},
      {115.5, 40, 6, 117, kWgs84A, kWgs84F, 20371906.6410405, 4430606.9516837, 20},
      {119.5, 30, 6, 117, kWgs84A, kWgs84F, 20741254.2570768, 3322746.1290805, 20},
      {118, -35, 6, 117, kWgs84A, kWgs84F, 20591289.7687414, -3875049.8707962, 20},
      {117, 1e-7, 6, 117, kWgs84A, kWgs84F, 20500000.000, 0.0110574, 20},
      // Automatic zones, east and west of Greenwich.
      {116.5, 40, 6, AUTO_MERIDIAN, kWgs84A, kWgs84F, 20457302.9761637, 4429648.7839325, 20},
      {-3.5, 40, 6, AUTO_MERIDIAN, kWgs84A, kWgs84F, 60457302.9761637, 4429648.7839325, 60},
      {-100, 40, 6, AUTO_MERIDIAN, kWgs84A, kWgs84F, 44414605.3803094, 4430008.0678602, 44},
      // A sphere and another ellipsoid.
      {117, 40, 6, 117, 6371000, 0, 20500000.000, 4447797.0657823, 20},
      {120, 40, 6, 117, 6378245, 1 / 298.3, 20756206.4161472, 4433921.0035681, 20},
  };
  for (const Case& c : cases) {
    const GkPoint p = gauss_krueger(c.lon, c.lat, c.width, c.meridian, c.a, c.f);
    EXPECT_NEAR(p.easting, c.easting, kMillimetre) << c.lon << ", " << c.lat;
    EXPECT_NEAR(p.northing, c.northing, kMillimetre) << c.lon << ", " << c.lat;
    EXPECT_EQ(p.zone, c.zone) << c.lon << ", " << c.lat;
  }
  // On the meridian at the equator: northing exactly 0.
  const GkPoint equator = gauss_krueger(117, 0, 6, 117, kWgs84A, kWgs84F);
  EXPECT_EQ(equator.northing, 0.0);
  EXPECT_EQ(equator.easting, 20500000.0);
}

// With 3° zones the number is longitude/3, rounded; for example 118.4 gives 39.47, so zone 39 with
// meridian 117. Negative results wrap by 120: −2 gives −0.67, rounded to −1, so zone 119 with
// meridian 357. With 6° zones, 0 falls in zone 1 (meridian 3). A given meridian is brought into
// 0–360, so −185 becomes 175, and the zone is numbered from it, not from the longitude.
TEST(GaussKrueger, ZoneRules) {
  const struct Case {
    double lon;
    int width;
    double meridian;
    int zone;
    double used;
  } cases[] = {
      {116.5, 6, AUTO_MERIDIAN, 20, 117},
      {116.5, 3, AUTO_MERIDIAN, 39, 117},
      {118.4, 3, AUTO_MERIDIAN, 39, 117},
      {118.6, 3, AUTO_MERIDIAN, 40, 120},
      {-3.5, 6, AUTO_MERIDIAN, 60, 357},
      {-100, 6, AUTO_MERIDIAN, 44, 261},
      {-2, 3, AUTO_MERIDIAN, 119, 357},
      {-1, 3, AUTO_MERIDIAN, 0, 0},  // the zone around Greenwich has one number on both sides
      {1, 3, AUTO_MERIDIAN, 0, 0},
      {-1.5, 3, AUTO_MERIDIAN, 119, 357},  // halves away from zero on the signed longitude
      {1.5, 3, AUTO_MERIDIAN, 1, 3},
      {0, 6, AUTO_MERIDIAN, 1, 3},
      {117, 6, 117, 20, 117},
      {117, 3, 117, 39, 117},
      {-3, 6, -3, 60, 357},
      {10, 6, -185, 29, 175},
  };
  for (const Case& c : cases) {
    const GkPoint p = gauss_krueger_zone(c.lon, c.width, c.meridian);
    EXPECT_EQ(p.zone, c.zone) << c.lon << " w " << c.width << " m " << c.meridian;
    EXPECT_EQ(p.meridian, c.used) << c.lon << " w " << c.width << " m " << c.meridian;
  }
}

// The projection writes the easting to GPS_Y and the northing to GPS_X. At 117, 40 with 6° zones
// the values match the first WGS-84 case above.
TEST(GaussKrueger, ProjectRecordLeavesZeroWhereNothingProjects) {
  ProjectionSettings s;
  s.has_ellipsoid = true;
  s.flattening = kWgs84F;
  ST_TRX_RECORD r;
  r.GPS_X = r.GPS_Y = 5;
  r.Longitude = 117;
  r.Latitude = 40;
  project_record(r, s);
  EXPECT_NEAR(r.GPS_Y, 20500000.0, kMillimetre);
  EXPECT_NEAR(r.GPS_X, 4429529.0303505, kMillimetre);
  // Coordinates within 1e-9 of zero, a missing ellipsoid or a NaN latitude must each clear both
  // outputs to 0 instead of leaving the prior 5.
  for (const auto& [lon, lat, has] :
       {std::tuple{117.0, 1e-9, true}, std::tuple{1e-9, 40.0, true}, std::tuple{117.0, 40.0, false},
        std::tuple{117.0, std::nan(""), true}}) {
    ST_TRX_RECORD q;
    q.GPS_X = q.GPS_Y = 5;
    q.Longitude = lon;
    q.Latitude = lat;
    // has_ellipsoid stays as the last case set it; the NaN case sets it back to true so that only
    // the NaN is under test.
    s.has_ellipsoid = has;
    project_record(q, s);
    EXPECT_EQ(q.GPS_X, 0.0) << lon << ", " << lat;
    EXPECT_EQ(q.GPS_Y, 0.0) << lon << ", " << lat;
  }
}

}  // namespace
}  // namespace trx

// Gauss-Krueger: zone rules and the forward transverse Mercator series.
#include "survey/gausskrueger.hpp"

#include <cmath>

#include "frame/trxmath.hpp"

namespace trx {
namespace {

// The meridian arc from the equator to latitude phi (radians) on an ellipsoid of
// semi-major axis a and squared eccentricity e2, by the fourth-order series.
double meridian_arc(double a, double e2, double phi) {
  const double e4 = e2 * e2;
  const double e6 = e4 * e2;
  return a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi -
              (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
              (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) -
              (35 * e6 / 3072) * std::sin(6 * phi));
}

}  // namespace

GkPoint gauss_krueger_zone(double longitude, std::int32_t zone_width, double meridian) {
  GkPoint p;
  const double lon = math::wrap_360(longitude);
  const double w = zone_width;
  double m = 0;
  if (meridian < AUTO_MERIDIAN_BELOW && zone_width == 3) {
    // Halves rounded away from zero on the signed longitude, and the zones west of Greenwich
    // counted on from 120 down, so the zone around Greenwich has the one number 0.
    const double n = std::round(math::wrap_180(longitude) / 3);
    m = 3 * (n < 0 ? n + 120 : n);
  } else if (meridian < AUTO_MERIDIAN_BELOW) {
    m = w * (std::floor(lon / w) + 1) - w / 2;
  } else {
    m = math::wrap_360(meridian);
  }
  p.meridian = m;
  const double z = zone_width == 3 ? std::trunc((m + 0.0001) / 3) : std::trunc((m + 3.0001) / w);
  p.zone = std::isfinite(z) ? static_cast<std::int32_t>(z) : 0;
  return p;
}

GkPoint gauss_krueger(double longitude, double latitude, std::int32_t zone_width, double meridian,
                      double a, double f) {
  GkPoint p = gauss_krueger_zone(longitude, zone_width, meridian);
  const double e2 = f * (2 - f);
  const double ep2 = e2 / (1 - e2);
  const double phi = math::deg_to_rad(latitude);
  const double sin_phi = std::sin(phi);
  const double cos_phi = std::cos(phi);
  const double tan_phi = std::tan(phi);
  const double N = a / std::sqrt(1 - e2 * sin_phi * sin_phi);
  const double T = tan_phi * tan_phi;
  const double C = ep2 * cos_phi * cos_phi;
  const double A = math::deg_to_rad(math::wrap_180(longitude - p.meridian)) * cos_phi;
  const double A2 = A * A;
  const double A4 = A2 * A2;
  const double M = meridian_arc(a, e2, phi);
  p.northing = M + N * tan_phi *
                       (A2 / 2 + (5 - T + 9 * C + 4 * C * C) * A4 / 24 +
                        (61 - 58 * T + T * T + 600 * C - 330 * ep2) * A4 * A2 / 720);
  p.easting =
      p.zone * 1000000.0 + 500000.0 +
      N * (A + (1 - T + C) * A2 * A / 6 + (5 - 18 * T + T * T + 72 * C - 58 * ep2) * A4 * A / 120);
  return p;
}

void project_record(ST_TRX_RECORD& reading, const ProjectionSettings& settings) {
  reading.GPS_X = 0;
  reading.GPS_Y = 0;
  if (!settings.has_ellipsoid || !(std::fabs(reading.Longitude) > 1e-8) ||
      !(std::fabs(reading.Latitude) > 1e-8))
    return;
  const GkPoint p = gauss_krueger(reading.Longitude, reading.Latitude, settings.zone_width,
                                  settings.meridian, settings.a, settings.flattening);
  if (!std::isfinite(p.easting) || !std::isfinite(p.northing)) return;
  reading.GPS_Y = p.easting;
  reading.GPS_X = p.northing;
}

}  // namespace trx

// Sample survey: a dipole anomaly in a uniform earth field, walked line by line, plus a base
// station; units are metres, nT and degrees throughout.
#include "tools/sample_survey.hpp"

#include "survey/textfile.hpp"
#include "survey/trxdata.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <new>
#include <random>

namespace trx {
namespace {

constexpr double deg = std::numbers::pi / 180.0;

// Site and earth field (a mid-latitude site).
constexpr double origin_lat = 46.2150;    // degrees north of the grid origin
constexpr double origin_lon = 7.3280;     // degrees east of the grid origin
constexpr double origin_east = 371250.0;  // projected coordinates of the origin, m
constexpr double origin_north = 5118400.0;
constexpr double origin_elev = 512.0;    // m
constexpr double earth_field = 47850.0;  // nT
constexpr double inclination = 63.2 * deg;
constexpr double declination = 2.4 * deg;

// Survey layout: lines run north along y, spaced in x; readings every second.
constexpr int line_count = 12;
constexpr double line_spacing = 4.0;       // m
constexpr double line_length = 160.0;      // m
constexpr double walk_speed = 1.0;         // m/s
constexpr int turn_seconds = 45;           // between the end of a line and the start of the next
constexpr double sensor_height = 1.0;      // lower sensor, m above ground
constexpr double gradient_baseline = 0.5;  // upper sensor above the lower one, m

// The buried source: an induced dipole (for example a steel drum).
constexpr double dipole_x = 21.0, dipole_y = 83.0, dipole_depth = 2.5;  // m
constexpr double dipole_moment = 60.0;  // A m^2, along the earth field

// Base station.
constexpr double base_x = -35.0, base_y = -20.0;  // m
constexpr int base_interval = 5;                  // s
constexpr int base_lead = 600;                    // s recorded before the survey and after it

// Unit vector of the earth field in (east, north, up).
std::array<double, 3> field_direction() {
  return {std::cos(inclination) * std::sin(declination),
          std::cos(inclination) * std::cos(declination), -std::sin(inclination)};
}

// Total-field anomaly (projection on the earth field) of the dipole at (x, y, z), nT.
double dipole_anomaly(double x, double y, double z) {
  const auto f = field_direction();
  const std::array<double, 3> r{x - dipole_x, y - dipole_y, z + dipole_depth};
  const double dist = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const std::array<double, 3> m{dipole_moment * f[0], dipole_moment * f[1], dipole_moment * f[2]};
  const double m_dot_r = (m[0] * r[0] + m[1] * r[1] + m[2] * r[2]) / dist;
  // mu0 / 4 pi = 1e-7 T m / A; 1 T = 1e9 nT.
  const double k = 1e-7 * 1e9 / (dist * dist * dist);
  double along_field = 0.0;
  for (int i = 0; i < 3; ++i) along_field += k * (3.0 * m_dot_r * r[i] / dist - m[i]) * f[i];
  return along_field;
}

// Smooth diurnal variation at a time of day (decimal hours), nT: the daytime dip of a quiet
// day with a slow pulsation on top.
double diurnal(double hours) {
  return -28.0 * std::sin(std::numbers::pi * (hours - 7.0) / 10.0) +
         1.6 * std::sin(2.0 * std::numbers::pi * hours * 60.0 / 23.0);
}

// Normal deviates from the integer engine by Box-Muller, so the output does not depend on
// the standard library's distributions.
class Noise {
public:
  explicit Noise(std::uint32_t seed) : rng_(seed) {}
  double uniform() { return (static_cast<double>(rng_()) + 0.5) / 4294967296.0; }
  double normal(double sigma) {
    const double u1 = uniform();
    const double u2 = uniform();
    return sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }
  std::uint32_t below(std::uint32_t n) { return rng_() % n; }

private:
  std::mt19937 rng_;
};

void place(ST_TRX_RECORD& r, double x, double y, Noise& noise) {
  r.GPS_X = origin_east + x + noise.normal(0.3);
  r.GPS_Y = origin_north + y + noise.normal(0.3);
  r.GPS_Z = origin_elev + 0.025 * y - 0.01 * x + noise.normal(0.4);
  r.Latitude = origin_lat + y / 111132.0;
  r.Longitude = origin_lon + x / (111320.0 * std::cos(origin_lat * deg));
}

}  // namespace

std::vector<ST_TRX_RECORD> make_sample_survey(std::uint32_t seed) {
  Noise noise(seed);
  std::vector<ST_TRX_RECORD> out;
  const ST_TIME start_date{2019, 3, 7};
  const ST_TIME start_time{9, 12, 0};

  auto stamp = [&](ST_TRX_RECORD& r, std::int32_t seconds_from_start) {
    r.Date = start_date;
    r.Time = start_time;
    add_seconds(r.Date, r.Time, seconds_from_start);
  };
  auto hours_of = [&](std::int32_t seconds_from_start) {
    return start_time.decimal_hours() + seconds_from_start / 3600.0;
  };

  const int readings_per_line = static_cast<int>(line_length / walk_speed) + 1;
  std::int32_t t = 0;
  for (int l = 0; l < line_count; ++l) {
    const bool gradient = l % 3 == 2;
    const double x = l * line_spacing;
    const bool northward = l % 2 == 0;
    for (int i = 0; i < readings_per_line; ++i, ++t) {
      const double along = i * walk_speed + noise.normal(0.05);
      const double y = northward ? along : line_length - along;
      ST_TRX_RECORD r{};
      r.M = gradient ? 'G' : 'S';
      stamp(r, t);
      r.Line = (l + 1) * 10;
      r.Pos = static_cast<std::int32_t>(std::lround(y));
      const double x_walked = x + noise.normal(0.15);
      place(r, x_walked, y, noise);
      const double regional = 0.045 * y - 0.02 * x_walked;
      const double lower = dipole_anomaly(x_walked, y, sensor_height);
      r.Field = earth_field + regional + lower + diurnal(hours_of(t)) + noise.normal(0.04);
      if (gradient) {
        const double upper = dipole_anomaly(x_walked, y, sensor_height + gradient_baseline);
        r.Grad = (upper - lower) / gradient_baseline + noise.normal(0.02);
      }
      r.Err = static_cast<float>(0.01 + 0.03 * noise.uniform());
      r.D = static_cast<float>(1.2 + 0.4 * noise.uniform());
      r.A = noise.uniform() < 0.9 ? 9 : 8;
      r.Note = 1;
      out.push_back(r);
    }
    t += turn_seconds;
  }
  // A fence post at the start of the first line and a road crossing on the fifth.
  out.front().Note = 12;
  out[4 * static_cast<std::size_t>(readings_per_line) + 60].Note = 28;
  const std::int32_t survey_end = t;

  // A few single-reading spikes (sensor knocks, a passing car).
  for (int s = 0; s < 5; ++s) {
    ST_TRX_RECORD& r = out[noise.below(static_cast<std::uint32_t>(out.size()))];
    r.Field += (noise.uniform() < 0.5 ? -1.0 : 1.0) * (60.0 + 240.0 * noise.uniform());
  }

  const std::size_t base_first = out.size();
  for (std::int32_t bt = -base_lead; bt <= survey_end + base_lead; bt += base_interval) {
    ST_TRX_RECORD r{};
    r.M = 'A';
    stamp(r, bt);
    r.Line = 0;
    r.Pos = 0;
    place(r, base_x, base_y, noise);
    r.Field = earth_field + dipole_anomaly(base_x, base_y, sensor_height) + diurnal(hours_of(bt)) +
              noise.normal(0.08);
    r.Err = static_cast<float>(0.01 + 0.01 * noise.uniform());
    r.D = static_cast<float>(1.3 + 0.2 * noise.uniform());
    r.A = 9;
    r.Note = 2;  // "Base"
    out.push_back(r);
  }
  for (int s = 0; s < 2; ++s) {
    const std::size_t n = out.size() - base_first;
    out[base_first + noise.below(static_cast<std::uint32_t>(n))].Field +=
        150.0 + 100.0 * noise.uniform();
  }
  return out;
}

Status write_sample_survey(const std::string& file_name, std::uint32_t seed) {
  try {
    T_TRXDATA data;
    if (!data.add_records(make_sample_survey(seed))) {
      return Status::failure("not enough memory to make the sample survey", file_name);
    }
    return write_text_file(file_name, data, SaveSelection::all(data), TextFileOptions{});
  } catch (const std::bad_alloc&) {
    return Status::failure("not enough memory to make the sample survey", file_name);
  }
}

}  // namespace trx

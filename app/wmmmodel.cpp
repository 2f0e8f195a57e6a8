#include "app/wmmmodel.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>

#include "frame/freeform.hpp"
#include "frame/trxmath.hpp"

namespace trx {
namespace {

constexpr int N = kWmmMaxDegree;

// WGS-84 semi-axes and the reference radius of the expansion, km.
constexpr double kSemiMajor = 6378.137;
constexpr double kSemiMinor = 6356.7523142;
constexpr double kReferenceRadius = 6371.2;

// The next line of text (without its line end) from pos on; false at the end.
bool next_line(std::string_view text, std::size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  std::size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) end = text.size();
  line = text.substr(pos, end - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos = end + 1;
  return true;
}

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos;
}

// Schmidt semi-normalised to unnormalised (Gauss) coefficients: multiplies every term of
// degree n and order m by S(n, m).
void apply_schmidt_factors(WmmCoefficients& c) {
  double s_n0 = 1.0;
  for (int n = 1; n <= N; ++n) {
    s_n0 *= (2.0 * n - 1.0) / n;
    double s = s_n0;
    for (int m = 0; m <= n; ++m) {
      if (m > 0) {
        const double j = m == 1 ? 2.0 : 1.0;
        s *= std::sqrt((n - m + 1) * j / (n + m));
      }
      const auto f = static_cast<float>(s);
      c.g[n][m] *= f;
      c.h[n][m] *= f;
      c.dg[n][m] *= f;
      c.dh[n][m] *= f;
    }
  }
}

// Largest size of a coefficient or yearly change accepted, nT or nT/year: the main field's
// largest term is about 30,000 nT, so anything beyond this is a damaged file.
constexpr float kLargestCoefficient = 100000.0f;

enum class CoefficientLine { stored, skipped, end, unusable };

CoefficientLine read_coefficient_line(std::string_view line, WmmCoefficients& c,
                                      std::array<std::array<bool, N + 1>, N + 1>& seen) {
  std::int32_t n = 0, m = 0;
  float g = 0, h = 0, dg = 0, dh = 0;
  if (!read_free(line, {&n, &m, &g, &h, &dg, &dh}).ok()) return CoefficientLine::end;
  if (n < 1 || n > N || m < 0 || m > n) return CoefficientLine::skipped;
  for (const float v : {g, h, dg, dh}) {
    if (!(std::fabs(v) <= kLargestCoefficient)) return CoefficientLine::unusable;
  }
  c.g[n][m] = g;
  c.dg[n][m] = dg;
  if (m >= 1) {
    c.h[n][m] = h;
    c.dh[n][m] = dh;
  }
  seen[n][m] = true;
  return CoefficientLine::stored;
}

// The first degree and order without a coefficient line, as "n m"; empty when all are there.
std::string first_missing(const std::array<std::array<bool, N + 1>, N + 1>& seen) {
  for (int n = 1; n <= N; ++n) {
    for (int m = 0; m <= n; ++m) {
      if (!seen[n][m]) return std::to_string(n) + " " + std::to_string(m);
    }
  }
  return {};
}

// Geocentric position of a geodetic one and the angle between the two verticals.
template <class T>
struct Geocentric {
  T r = 0;         // radius, km
  T sin_lat = 0;   // of the geocentric latitude (cosine of the colatitude)
  T cos_lat = 0;   // of the geocentric latitude (sine of the colatitude), >= 0
  T cos_tilt = 1;  // geodetic latitude minus geocentric latitude
  T sin_tilt = 0;
};

template <class T>
Geocentric<T> to_geocentric(T altitude_km, T latitude_deg) {
  const T a2 = T(kSemiMajor * kSemiMajor);
  const T b2 = T(kSemiMinor * kSemiMinor);
  const auto sc = math::sincos_deg(latitude_deg);
  // Radius of curvature in the prime vertical, then the point in the meridian plane.
  const T nu = a2 / std::sqrt(a2 * sc.cos * sc.cos + b2 * sc.sin * sc.sin);
  const T p = (nu + altitude_km) * sc.cos;
  const T z = (nu * (b2 / a2) + altitude_km) * sc.sin;
  Geocentric<T> g;
  g.r = std::sqrt(p * p + z * z);
  g.sin_lat = z / g.r;
  g.cos_lat = p / g.r;
  g.cos_tilt = sc.cos * g.cos_lat + sc.sin * g.sin_lat;
  g.sin_tilt = sc.sin * g.cos_lat - sc.cos * g.sin_lat;
  return g;
}

// Geocentric field components: north, east and down, nT.
template <class T>
struct SphericalField {
  T north = 0;
  T east = 0;
  T down = 0;
};

// Sums the expansion with Gauss-normalised associated Legendre functions of the colatitude
// (recursions in n for each m) and cos/sin of m times the longitude by angle addition.
template <class T>
SphericalField<T> sum_expansion(const WmmCoefficients::Table& g, const WmmCoefficients::Table& h,
                                const Geocentric<T>& pos, T longitude_deg) {
  const T ct = pos.sin_lat;  // cos(colatitude)
  const T st = pos.cos_lat;  // sin(colatitude)
  const auto lon = math::sincos_deg(longitude_deg);
  T cos_m[N + 1], sin_m[N + 1];
  cos_m[0] = 1;
  sin_m[0] = 0;
  for (int m = 1; m <= N; ++m) {
    cos_m[m] = cos_m[m - 1] * lon.cos - sin_m[m - 1] * lon.sin;
    sin_m[m] = sin_m[m - 1] * lon.cos + cos_m[m - 1] * lon.sin;
  }
  T p[N + 1][N + 1] = {};   // P(n, m)
  T dp[N + 1][N + 1] = {};  // dP(n, m) / d colatitude
  p[0][0] = 1;
  T pole[N + 1] = {};  // P(n, 1) / sin(colatitude), used where sin(colatitude) is 0
  pole[0] = 0;
  if (N >= 1) pole[1] = 1;
  const T ratio = T(kReferenceRadius) / pos.r;
  T power = ratio * ratio;  // (a / r)^(n + 2) for n = 0
  SphericalField<T> sum;
  for (int n = 1; n <= N; ++n) {
    power *= ratio;
    T radial = 0, theta = 0, east = 0;
    for (int m = 0; m <= n; ++m) {
      if (m == n) {
        p[n][m] = st * p[n - 1][m - 1];
        dp[n][m] = st * dp[n - 1][m - 1] + ct * p[n - 1][m - 1];
      } else {
        const T k = n == 1 ? T(0) : T(((n - 1) * (n - 1) - m * m)) / T((2 * n - 1) * (2 * n - 3));
        const T p2 = n >= 2 ? p[n - 2][m] : T(0);
        const T dp2 = n >= 2 ? dp[n - 2][m] : T(0);
        p[n][m] = ct * p[n - 1][m] - k * p2;
        dp[n][m] = ct * dp[n - 1][m] - st * p[n - 1][m] - k * dp2;
        if (m == 1 && n >= 2) pole[n] = ct * pole[n - 1] - k * pole[n - 2];
      }
      const T gc = T(g[n][m]) * cos_m[m] + T(h[n][m]) * sin_m[m];
      radial += gc * p[n][m];
      theta += gc * dp[n][m];
      east += T(m) * (T(g[n][m]) * sin_m[m] - T(h[n][m]) * cos_m[m]) * p[n][m];
    }
    sum.down -= T(n + 1) * power * radial;
    sum.north += power * theta;  // minus the colatitude component of minus the gradient
    if (st == T(0)) {
      east = T(g[n][1]) * sin_m[1] - T(h[n][1]) * cos_m[1];
      sum.east += power * east * pole[n];
    } else {
      sum.east += power * east;
    }
  }
  if (st != T(0)) sum.east /= st;
  return sum;
}

template <class T>
T grid_variation(T declination, T latitude, T longitude) {
  if (std::fabs(latitude) < T(55)) return T(-999);
  const T gv = latitude > 0 ? declination - longitude : declination + longitude;
  return math::wrap_180(gv);
}

template <class T>
WmmField<T> field_from(const SphericalField<T>& s, const Geocentric<T>& pos, T latitude,
                       T longitude) {
  WmmField<T> f;
  f.north = s.north * pos.cos_tilt + s.down * pos.sin_tilt;
  f.east = s.east;
  f.down = s.down * pos.cos_tilt - s.north * pos.sin_tilt;
  f.horizontal = std::sqrt(f.north * f.north + f.east * f.east);
  f.total = std::sqrt(f.horizontal * f.horizontal + f.down * f.down);
  f.declination = math::atan2_deg(f.east, f.north);
  f.inclination = math::atan2_deg(f.down, f.horizontal);
  f.grid_variation = grid_variation(f.declination, latitude, longitude);
  return f;
}

template <class T>
void advance(const WmmCoefficients& c, T time, WmmCoefficients::Table& g,
             WmmCoefficients::Table& h) {
  const T dt = time - T(c.epoch);
  for (int n = 0; n <= N; ++n) {
    for (int m = 0; m <= n; ++m) {
      g[n][m] = static_cast<float>(T(c.g[n][m]) + dt * T(c.dg[n][m]));
      h[n][m] = static_cast<float>(T(c.h[n][m]) + dt * T(c.dh[n][m]));
    }
  }
}

template <class T>
WmmField<T> nan_field() {
  const T nan = std::numeric_limits<T>::quiet_NaN();
  return {nan, nan, nan, nan, nan, nan, nan, nan};
}

template <class T>
bool finite_inputs(T a, T b, T c, T d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

}  // namespace

CofParse parse_cof(std::string_view text, std::string_view file) {
  CofParse out;
  std::size_t pos = 0;
  std::string_view line;
  std::int64_t line_no = 0;
  bool have_header = false;
  while (!have_header && next_line(text, pos, line)) {
    ++line_no;
    if (is_blank(line)) continue;
    float epoch = 0;
    std::string name;
    const Status s = read_free(line, {&epoch, &name});
    if (!s.ok() || !std::isfinite(epoch)) {
      out.status = Status::failure("the first line holds no epoch and model name",
                                   std::string(file), line_no);
      return out;
    }
    out.coefficients.epoch = epoch;
    out.coefficients.model_name = name;
    have_header = true;
  }
  if (!have_header) {
    out.status = Status::failure("the file is empty", std::string(file));
    return out;
  }
  std::array<std::array<bool, N + 1>, N + 1> seen{};
  bool more = true;
  while (more && next_line(text, pos, line)) {
    ++line_no;
    if (is_blank(line)) continue;
    switch (read_coefficient_line(line, out.coefficients, seen)) {
      case CoefficientLine::stored:
        ++out.lines_stored;
        break;
      case CoefficientLine::skipped:
        break;
      case CoefficientLine::end:
        more = false;
        break;
      case CoefficientLine::unusable:
        out.status = Status::failure(
            "a coefficient is not a number of at most 100000 nT: " + quote_excerpt(line),
            std::string(file), line_no);
        return out;
    }
  }
  // The list ends at its first unreadable line or at the end of the file; either way every
  // degree and order up to 12 must have been given, or the model would be silently wrong.
  const std::string missing = first_missing(seen);
  if (!missing.empty()) {
    const std::int64_t end_line = more ? line_no + 1 : line_no;
    out.status =
        Status::failure("the coefficients end before degree 12 (no line for " + missing + ")",
                        std::string(file), end_line);
    return out;
  }
  apply_schmidt_factors(out.coefficients);
  return out;
}

template <class T>
WmmField<T> synthesize_field(const WmmCoefficients& c, T altitude_km, T latitude_deg,
                             T longitude_deg, T time_years) {
  if (!finite_inputs(altitude_km, latitude_deg, longitude_deg, time_years)) return nan_field<T>();
  WmmCoefficients::Table g{}, h{};
  advance(c, time_years, g, h);
  const auto pos = to_geocentric(altitude_km, latitude_deg);
  return field_from(sum_expansion(g, h, pos, longitude_deg), pos, latitude_deg, longitude_deg);
}

template WmmField<float> synthesize_field(const WmmCoefficients&, float, float, float, float);
template WmmField<double> synthesize_field(const WmmCoefficients&, double, double, double, double);

void WmmModel::set_coefficients(const WmmCoefficients& coefficients) {
  coefficients_ = coefficients;
  advanced_.epoch = std::numeric_limits<float>::quiet_NaN();  // advance again at the next call
  last_time_ = last_altitude_ = last_latitude_ = -1000.0f;
}

Status WmmModel::read_cof_file(const std::string& path) {
  std::string text;
  if (Status s = read_small_file(path, 1u << 20, text); !s.ok()) return s;
  CofParse parsed = parse_cof(text, path);
  if (!parsed.status.ok()) return parsed.status;
  set_coefficients(parsed.coefficients);
  return Status::success();
}

WmmField<float> WmmModel::field(float altitude_km, float latitude_deg, float longitude_deg,
                                float time_years, float epoch) {
  if (!finite_inputs(altitude_km, latitude_deg, longitude_deg, time_years)) {
    return nan_field<float>();
  }
  if (time_years != last_time_ || epoch != advanced_.epoch) {
    WmmCoefficients from = coefficients_;
    from.epoch = epoch;
    advance(from, time_years, advanced_.g, advanced_.h);
    advanced_.epoch = epoch;
  }
  last_time_ = time_years;
  last_altitude_ = altitude_km;
  last_latitude_ = latitude_deg;
  const auto pos = to_geocentric(altitude_km, latitude_deg);
  return field_from(sum_expansion(advanced_.g, advanced_.h, pos, longitude_deg), pos, latitude_deg,
                    longitude_deg);
}

Status read_small_file(const std::string& path, std::size_t max_bytes, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::failure("cannot be opened", path);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return Status::failure("cannot be read", path);
  if (static_cast<std::uint64_t>(size) > max_bytes) {
    return Status::failure("is larger than " + std::to_string(max_bytes) + " bytes", path);
  }
  text.assign(static_cast<std::size_t>(size), '\0');
  in.seekg(0, std::ios::beg);
  if (!in.read(text.data(), size)) return Status::failure("cannot be read", path);
  return Status::success();
}

}  // namespace trx

// The geomagnetic reference field: one set of spherical-harmonic coefficients (degree and order
// 1 to 12 with a linear secular variation, read from a "*.cof" coefficient file) and the
// synthesis of declination, inclination and total field at a site and time on the WGS-84
// ellipsoid.
//
// Plain C++ without Qt. A WmmModel is a value owned by its caller (the WMM dialog holds the
// program's one model; tests own theirs); it belongs to one thread at a time, because the
// synthesis keeps the last time, altitude and latitude with the values derived from them.
// Failure: reading returns a Status naming the file and why, and leaves the model unchanged.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "frame/status.hpp"

namespace trx {

inline constexpr int kWmmMaxDegree = 12;

// Coefficients of one model, unnormalised (Schmidt factors applied), indexed [n][m] for
// degree n and order m, 0..12: g and h in nT, their yearly changes dg and dh in nT/year.
// Degree 0 and the h terms of order 0 stay 0.
struct WmmCoefficients final {
  using Table = std::array<std::array<float, kWmmMaxDegree + 1>, kWmmMaxDegree + 1>;
  Table g{};
  Table h{};
  Table dg{};
  Table dh{};
  float epoch = 0.0f;      // decimal year the coefficients refer to
  std::string model_name;  // from the first line, for example "WMM-2020"
};

// The outcome of parse_cof.
struct CofParse final {
  Status status;                   // ok, or why the text holds no model
  WmmCoefficients coefficients{};  // the model when ok
  int lines_stored = 0;            // coefficient lines kept (1 <= n <= 12, 0 <= m <= n)
};

// Reads the text of a coefficient file: a first line "epoch name ..." (more items such as the
// release date may follow), then lines "n m g h dg dh" until the first line that does not read
// as those six numbers (the published files end with a line of 9s, too wide for an integer)
// or the end. Items are separated by blanks or commas; blank lines are skipped. Lines with
// n outside 1..12 or m outside 0..n are skipped (not stored, the reading goes on). Fails,
// with `file` and the line in the status: a text without a readable first line; a
// coefficient that is not finite or larger than 100000 in size; a list that ends before
// every degree and order up to 12 was given (the line where it ended is named). Pure
// function of the bytes; numbers are read locale-free.
CofParse parse_cof(std::string_view text, std::string_view file = {});

// Declination, inclination, total field and grid variation of one synthesis.
template <class T>
struct WmmField final {
  T declination = 0;  // degrees east of true north, (-180, 180]
  T inclination = 0;  // degrees below the horizontal, [-90, 90]
  T total = 0;        // total intensity, nT (>= 0)
  T horizontal = 0;   // horizontal intensity, nT (>= 0)
  T north = 0;        // X, nT
  T east = 0;         // Y, nT
  T down = 0;         // Z, nT
  // Declination relative to grid north for |latitude| >= 55 degrees, in [-180, 180);
  // -999 at lower latitudes.
  T grid_variation = -999;
};

// The field of the given coefficients at a site and time, computed in T (float as the program
// does; double serves as an independent check of the float results). Inputs: altitude in km
// above the WGS-84 ellipsoid, geodetic latitude in degrees [-90, 90] (values outside are not
// checked), longitude in degrees east (any value), time as a decimal year; the coefficients
// are advanced linearly from their epoch to the time. At the poles the east component uses
// the limit of the order-1 terms, so the results stay finite. Not-finite inputs give NaN.
template <class T>
WmmField<T> synthesize_field(const WmmCoefficients& c, T altitude_km, T latitude_deg,
                             T longitude_deg, T time_years);

// The program's model: the coefficients read last and the synthesis in float. Before the
// first successful read every coefficient is 0 and the field is 0.
class WmmModel final {
public:
  // Reads a coefficient file (absolute path) and, when it gives a model, replaces the whole
  // model with it and forgets the last time, altitude and latitude. On failure (missing,
  // unreadable, larger than 1 MiB, or no model in it) the model stays as it was and the status
  // names the file and why.
  Status read_cof_file(const std::string& path);

  // Replaces the model with coefficients already parsed.
  void set_coefficients(const WmmCoefficients& coefficients);

  // The synthesis in float (see synthesize_field); `epoch` is the epoch the caller kept from
  // the read (normally epoch()). Repeated calls with the same time reuse the advanced
  // coefficients.
  WmmField<float> field(float altitude_km, float latitude_deg, float longitude_deg,
                        float time_years, float epoch);

  [[nodiscard]] float epoch() const noexcept { return coefficients_.epoch; }
  [[nodiscard]] const WmmCoefficients& coefficients() const noexcept { return coefficients_; }
  // Inputs of the previous synthesis; -1000 after a read.
  [[nodiscard]] float last_time() const noexcept { return last_time_; }
  [[nodiscard]] float last_altitude() const noexcept { return last_altitude_; }
  [[nodiscard]] float last_latitude() const noexcept { return last_latitude_; }

private:
  WmmCoefficients coefficients_{};
  WmmCoefficients advanced_{};  // g and h advanced to last_time_ (dg, dh zero), epoch = time
  float last_time_ = -1000.0f;
  float last_altitude_ = -1000.0f;
  float last_latitude_ = -1000.0f;
};

// Reads a whole file of at most max_bytes into text; a missing, unreadable or larger file
// gives a failure naming it.
Status read_small_file(const std::string& path, std::size_t max_bytes, std::string& text);

}  // namespace trx

// The projection and site parameter set and its text form.
#include "frame/trxextpar.hpp"

#include <cmath>

#include "frame/format.hpp"
#include "frame/freeform.hpp"

namespace trx {

namespace {

std::string g0(FormatValue v) { return compiled_format("(G0)").format({v}); }

// Puts back the default of a number the text gave as NaN or an infinity; the first such
// field is named in the status (when no earlier fault is reported).
template <typename T>
void keep_finite(T& value, T fallback, const char* field, Status& status) {
  if (std::isfinite(value)) return;
  value = fallback;
  if (status.ok()) status = Status::failure(std::string(field) + " is not a finite number");
}

// The first max_chars characters of a UTF-8 text: never cut inside a multi-byte character (a
// byte that is no valid lead byte counts as a character of its own).
std::string first_characters(const std::string& text, std::size_t max_chars) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < max_chars && i < text.size(); ++n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t len = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    std::size_t k = 1;
    while (k < len && i + k < text.size() &&
           (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80)
      ++k;
    i += k;  // a sequence cut short ends where its continuation bytes end
  }
  return text.substr(0, i);
}

}  // namespace

Status T_TRXEXTPAR::parse_ext_params(std::string_view text) {
  std::int32_t version = 0;
  if (Status s = read_free(text, {&version}); !s) return s;
  Status st = read_free(text, {&version, &ellipsoid_name, &zone_width, &central_meridian,
                               &elevation, &longitude, &latitude});
  // The values reach the projections and the site computations: NaN and infinities are
  // treated as unreadable and give the defaults back; negative values are valid (west, south,
  // the "Auto" meridian -300).
  const T_TRXEXTPAR defaults;
  keep_finite(central_meridian, defaults.central_meridian, "the central meridian", st);
  keep_finite(elevation, defaults.elevation, "the elevation", st);
  keep_finite(longitude, defaults.longitude, "the longitude", st);
  keep_finite(latitude, defaults.latitude, "the latitude", st);
  ellipsoid_name = first_characters(ellipsoid_name, max_ellipsoid_name);
  return st;
}

std::string T_TRXEXTPAR::format_ext_params() const {
  // A quote inside the name is doubled so that the free-form reader gives it back.
  std::string name;
  for (char c : first_characters(ellipsoid_name, max_ellipsoid_name)) {
    if (c == '"') name += '"';
    name += c;
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::string out = "1,\"" + name + "\"";
  for (const FormatValue& v :
       {FormatValue(zone_width), FormatValue(central_meridian), FormatValue(elevation),
        FormatValue(longitude), FormatValue(latitude)}) {
    out += ',';
    out += g0(v);
  }
  return out;
}

T_TRXEXTPAR& ext_par() {
  static T_TRXEXTPAR instance;
  return instance;
}

}  // namespace trx

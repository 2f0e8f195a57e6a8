// The projection and site parameter set and its text form.
#include "frame/trxextpar.hpp"

#include "frame/format.hpp"
#include "frame/freeform.hpp"

namespace trx {

namespace {

std::string g0(FormatValue v) { return compiled_format("(G0)").format({v}); }

}  // namespace

Status T_TRXEXTPAR::parse_ext_params(std::string_view text) {
  std::int32_t version = 0;
  if (Status s = read_free(text, {&version}); !s) return s;
  return read_free(text, {&version, &ellipsoid_name, &zone_width, &central_meridian, &elevation,
                          &longitude, &latitude});
}

std::string T_TRXEXTPAR::format_ext_params() const {
  // A quote inside the name is doubled so that the free-form reader gives it back.
  std::string name;
  for (char c : ellipsoid_name) {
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

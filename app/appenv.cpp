// The frame's texts and settings as the main window's modules use them.
#include "app/appenv.hpp"

#include <string_view>

#include "kit/registry.hpp"

namespace trx {
namespace {

constexpr std::string_view settings_key = "HKLM";

// Only indexes 6 and 7 have names. Any other index gives an empty name, which is passed unchanged
// to the registry calls.
std::string_view setting_name(int index) {
  switch (index) {
    case 6: return "FieldToShow";
    case 7: return "ExtPar";
    default: return {};
  }
}

}  // namespace

// Fixed built-in texts looked up by id. An unknown id gives an empty string.
std::string app_text(int id) {
  switch (id) {
    case 2001: return "M,Date,Time,Line,Pos,Latitude,Longitude,GPS_X,GPS_Y,GPS_Z,Field,CorrD,Err,A,D,Grad,Note";
    case 2002: return "About TRX-Flux";
    case 9001: return "Velmorande Geophysics";
    case 9003: return "Confirm Exit TRX-Flux?";
    case 9004: return "Confirm";
    case 9005: return "Bitmap file(*.bmp)|*.bmp|PC Paintbrush(*.pcx)|*.pcx|Portable Network Graphics(*.png)|*.png|";
    case 9006: return "Select image file";
    default: return {};
  }
}

// Always false, so callers keep their built-in texts and titles.
bool app_has_language_library() { return false; }

std::int32_t app_get_int_setting(int index, std::int32_t default_value) {
  std::int32_t v = default_value;
  // If the read fails, the default is returned whatever the registry call left in v.
  if (!kit::registry_get_int(settings_key, setting_name(index), v)) return default_value;
  return v;
}

bool app_put_int_setting(int index, std::int32_t value) {
  // Returns the registry call's own success flag.
  return kit::registry_put_int(settings_key, setting_name(index), value);
}

}  // namespace trx

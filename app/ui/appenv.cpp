// The frame's texts and settings as the main window's modules use them.
#include "app/ui/appenv.hpp"

#include "frame/ui/kp_setting.hpp"
#include "frame/ui/trxlang.hpp"

namespace trx {

std::string app_text(int id) { return i18n().text_by_id(id); }

bool app_has_language_library() { return i18n().has_language_dll(); }

std::int32_t app_get_int_setting(int index, std::int32_t default_value) {
  return kp_setting().get_int_value(index, default_value);
}

bool app_put_int_setting(int index, std::int32_t value) {
  return kp_setting().put_int_value(index, value);
}

}  // namespace trx

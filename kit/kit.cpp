// Start and stop of the kit, its information call and number formatting.
#include "kit/kit.hpp"

#include <QApplication>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "kit/detail/main_frame.hpp"
#include "kit/message.hpp"

namespace kit {
namespace {

// Destroyed by stop_kit only: destroying it among the static destructors at exit would run after
// Qt's own globals are gone.
QApplication* owned_app = nullptr;
int last_result = 0;
NumberFormat number_format = nullptr;

}  // namespace

void start_kit() {
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "trx-flux";
    static char* argv[] = {name, nullptr};
    owned_app = new QApplication(argc, argv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
}

void stop_kit() {
  detail::destroy_all_windows();
  clear_kit_messages();
  for (int t : {msg_mouse_up, msg_mouse_move, msg_field_changed, msg_double_click})
    enable_message_type(t, false);
  delete owned_app;
  owned_app = nullptr;
}

bool kit_started() { return QCoreApplication::instance() != nullptr; }

int kit_info(int code) { return code == info_last_result ? last_result : 0; }
void set_last_result(int result) { last_result = result; }

void set_number_format(NumberFormat format) { number_format = format; }

std::string format_number(double value, bool integer, std::string_view format) {
  if (number_format != nullptr) return number_format(value, integer, format);
  // No format engine installed: the shortest text that reads back to the value.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

bool parse_number(std::string_view text, double& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0'))
    text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace kit

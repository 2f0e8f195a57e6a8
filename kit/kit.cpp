// Start and stop of the kit, its information call and number formatting.
#include "kit/kit.hpp"

#include <QApplication>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "frame/format.hpp"
#include "kit/detail/main_frame.hpp"
#include "kit/message.hpp"

namespace kit {
namespace {

// Destroyed by stop_kit only: destroying it among the static destructors at exit would run after
// Qt's own globals are gone.
QApplication* owned_app = nullptr;
int last_result = 0;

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

std::string format_number(double value, bool integer, std::string_view format) {
  const trx::Format& f = trx::compiled_format(format.empty() ? std::string_view("(g0)") : format);
  const bool whole = std::fabs(value) < 9.2e18 && value == std::trunc(value);
  std::string out;
  // The value as the kind its descriptor takes: an integer for I, a real for F and ES.
  if (integer && whole && f.write(out, {trx::FormatValue(static_cast<std::int64_t>(value))}).ok())
    return out;
  out.clear();
  if (f.write(out, {trx::FormatValue(value)}).ok()) return out;
  out.clear();
  if (whole && f.write(out, {trx::FormatValue(static_cast<std::int64_t>(value))}).ok()) return out;
  // A format that does not suit the value: the fewest characters.
  out.clear();
  (void)trx::compiled_format("(g0)").write(out, {trx::FormatValue(value)});
  return out;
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

// Start and stop of the kit, its information call and number formatting.
#include "kit/kit.hpp"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "kit/detail.hpp"

namespace kit {
namespace {

// Destroyed by stop_kit only: destroying it among the static destructors at exit would run after
// Qt's own globals are gone.
QApplication* owned_app = nullptr;
int last_result = 0;
int code_depth = 0;
NumberFormatter formatter;

// Writes `text` right-aligned into `width` characters, or width asterisks when it does not fit.
std::string fit(std::string text, int width) {
  if (width <= 0) return text;
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string shortest(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The built-in formatter: Fw.d, ESw.d / Ew.d, Iw / Iw.m and G0.
std::string builtin_format(double value, bool integer, std::string_view format) {
  std::string f;
  for (char c : format) {
    if (c != '(' && c != ')' && c != ' ') f += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (!std::isfinite(value)) return value != value ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
  std::size_t i = 0;
  while (i < f.size() && std::isalpha(static_cast<unsigned char>(f[i]))) ++i;
  const std::string letters = f.substr(0, i);
  int w = 0, d = -1;
  {
    auto r = std::from_chars(f.data() + i, f.data() + f.size(), w);
    if (r.ec != std::errc()) w = 0;
    const char* p = r.ptr;
    if (p < f.data() + f.size() && *p == '.') {
      int dd = 0;
      auto r2 = std::from_chars(p + 1, f.data() + f.size(), dd);
      if (r2.ec == std::errc()) d = dd;
    }
  }
  w = std::clamp(w, 0, 256);
  d = std::clamp(d, -1, 64);
  char buf[512];
  if (letters == "i") {
    const double rounded = std::trunc(value);
    if (std::fabs(rounded) > 9.2e18) return fit(std::string(static_cast<std::size_t>(std::max(w, 1)), '*'), w);
    const long long n = static_cast<long long>(rounded);
    auto r = std::to_chars(buf, buf + sizeof buf, n < 0 ? -n : n);
    const std::string digits(buf, r.ptr);
    std::string out = n < 0 ? "-" : "";
    if (d > 0 && static_cast<int>(digits.size()) < d) out.append(static_cast<std::size_t>(d) - digits.size(), '0');
    out += digits;
    return fit(out, w);
  }
  if (letters == "f" && d >= 0) {
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, d);
    if (r.ec != std::errc()) return std::string(static_cast<std::size_t>(std::max(w, 1)), '*');
    return fit(std::string(buf, r.ptr), w);
  }
  if ((letters == "es" || letters == "e") && d >= 0) {
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, d);
    std::string s(buf, r.ptr);
    for (auto& c : s) {
      if (c == 'e') c = 'E';
    }
    return fit(s, w);
  }
  // G0 and anything not understood: the fewest digits.
  if (integer || (std::fabs(value) < 9.2e18 && value == std::trunc(value))) {
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    return fit(std::string(buf, r.ptr), w);
  }
  return fit(shortest(value), w);
}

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
  for (int t : {msg_mouse_up, msg_mouse_move, msg_field_changed, msg_double_click}) enable_message_type(t, false);
  delete owned_app;
  owned_app = nullptr;
}

bool kit_started() { return QCoreApplication::instance() != nullptr; }

int kit_info(int code) { return code == info_last_result ? last_result : 0; }
void set_last_result(int result) { last_result = result; }

void set_number_formatter(NumberFormatter f) { formatter = std::move(f); }

std::string format_number(double value, bool integer, std::string_view format) {
  if (formatter) return formatter(value, integer, format);
  return builtin_format(value, integer, format);
}

bool parse_number(std::string_view text, double& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  out = v;
  return true;
}

namespace detail {

CodeChange::CodeChange() { ++code_depth; }
CodeChange::~CodeChange() { --code_depth; }
bool code_is_changing() { return code_depth > 0; }

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string str(const QString& s) { return s.toUtf8().toStdString(); }

QColor colour_of(int rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

int dialog_units_to_px(const QWidget* w, int units) {
  const int acw = w ? QFontMetrics(w->font()).averageCharWidth() : 6;
  return units * std::max(acw, 1) / 4;
}

}  // namespace detail
}  // namespace kit

#include "formula/number_literal.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <system_error>

namespace trx {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool parse_real_literal(std::string_view literal, double& value) {
  // Check the shape first and copy it with the exponent letter made "e".
  if (literal.empty()) return false;
  std::string buffer(literal.size(), '\0');
  std::size_t n = 0, i = 0;
  if (literal[i] == '+' || literal[i] == '-') {
    if (literal[i] == '-') buffer[n++] = '-';
    ++i;
  }
  std::size_t digits = 0;
  bool point = false;
  for (; i < literal.size(); ++i) {
    const char c = literal[i];
    if (is_digit(c)) {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    buffer[n++] = c;
  }
  if (digits == 0) return false;
  if (i < literal.size()) {
    const char c = literal[i];
    if (c != 'e' && c != 'E' && c != 'd' && c != 'D') return false;
    buffer[n++] = 'e';
    ++i;
    if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) buffer[n++] = literal[i++];
    std::size_t exponent_digits = 0;
    for (; i < literal.size() && is_digit(literal[i]); ++i, ++exponent_digits) buffer[n++] = literal[i];
    if (exponent_digits == 0 || i != literal.size()) return false;
  }
  double v = 0.0;
  const char* end = buffer.data() + n;
  const auto result = std::from_chars(buffer.data(), end, v, std::chars_format::general);
  if (result.ptr != end) return false;
  if (result.ec == std::errc::result_out_of_range) {
    // Too small for a double reads as zero, as in free-form input; too large fails.
    long double wide = 0;
    const auto r = std::from_chars(buffer.data(), end, wide, std::chars_format::general);
    if (r.ec != std::errc() || std::fabs(wide) >= 1) return false;
    v = buffer[0] == '-' ? -0.0 : 0.0;
  } else if (result.ec != std::errc()) {
    return false;
  }
  value = v;
  return true;
}

}  // namespace trx

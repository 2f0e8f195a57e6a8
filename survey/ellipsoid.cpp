// The ellipsoid list: a small reader of our own for "Ellipsoid.ini".
#include "survey/ellipsoid.hpp"

#include <cmath>

#include "frame/freeform.hpp"
#include "survey/bytesource.hpp"

namespace trx {
namespace {

constexpr std::string_view kSection = "[Ellipsoid]";
constexpr std::uint64_t kMaxFileBytes = 1 << 20;

// Splits off the next line (LF, CR LF or a lone CR end it); false at the end of the bytes.
bool next_line(std::string_view& rest, std::string_view& line) {
  if (rest.empty()) return false;
  const std::size_t end = rest.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    line = rest;
    rest = {};
    return true;
  }
  line = rest.substr(0, end);
  const std::size_t skip =
      rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1;
  rest.remove_prefix(end + skip);
  return true;
}

std::string_view trim(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The name cut to ELLIPSOID_NAME_BYTES without splitting a UTF-8 sequence.
std::string cut_name(std::string_view name) {
  if (name.size() <= ELLIPSOID_NAME_BYTES) return std::string(name);
  std::size_t n = ELLIPSOID_NAME_BYTES;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  // Bytes that are no UTF-8 at all are cut at the byte limit.
  return std::string(name.substr(0, n == 0 ? ELLIPSOID_NAME_BYTES : n));
}

bool usable(double a, double inverse_flattening) {
  if (!std::isfinite(a) || !std::isfinite(inverse_flattening) || a <= 0) return false;
  return inverse_flattening == 0 || inverse_flattening > 1;
}

// The entry of one line, when it gives one.
bool parse_entry(std::string_view line, Ellipsoid& entry) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  const std::string_view name = trim(line.substr(0, eq));
  if (name.empty()) return false;
  double a = 0;
  double inverse_flattening = 0;
  if (!read_free(line.substr(eq + 1), {&a, &inverse_flattening}).ok()) return false;
  if (!usable(a, inverse_flattening)) return false;
  entry.name = cut_name(name);
  entry.a = a;
  entry.inverse_flattening = inverse_flattening;
  return true;
}

}  // namespace

Status parse_ellipsoid_ini(std::string_view bytes, const std::string& file_name,
                           std::vector<Ellipsoid>& table) {
  table.clear();
  std::string_view rest = bytes;
  std::string_view line;
  std::string first;
  if (!next_line(rest, line) || !read_free(line, {&first}).ok() || first != kSection) {
    return Status::failure("does not begin with \"[Ellipsoid]\"", file_name);
  }
  while (table.size() < MAX_ELLIPSOIDS && next_line(rest, line)) {
    Ellipsoid entry;
    if (parse_entry(line, entry)) table.push_back(std::move(entry));
  }
  if (table.empty()) {
    return Status::failure("holds no usable line of the form name=a,inverse flattening", file_name);
  }
  return Status::success();
}

Status read_ellipsoid_ini(const std::string& file_name, std::vector<Ellipsoid>& table) {
  table.clear();
  std::string bytes;
  Status st = read_whole_file(file_name, kMaxFileBytes, bytes);
  if (!st.ok()) return st;
  return parse_ellipsoid_ini(bytes, file_name, table);
}

std::size_t find_ellipsoid(const std::vector<Ellipsoid>& table, std::string_view name) noexcept {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return i;
  }
  return 0;
}

}  // namespace trx

// The ellipsoid list of the instrument imports, read from "Ellipsoid.ini" in the program folder:
// a first line whose first word is "[Ellipsoid]", then lines name=a,inverse-flattening.
//
// Plain C++ without Qt; pure functions of bytes (parse) and one file read (read, which never
// creates the file). Any thread. Failure: a Status naming the file and why (missing, wrong
// first word, no usable line).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"

namespace trx {

// One ellipsoid: a in metres (> 0); inverse flattening 1/f (0 for a sphere, else > 1).
struct Ellipsoid final {
  std::string name;  // at most 32 bytes, cut on a character boundary
  double a = 0;
  double inverse_flattening = 0;

  // f = 1 / inverse flattening, 0 for a sphere.
  [[nodiscard]] double flattening() const noexcept {
    return inverse_flattening == 0 ? 0.0 : 1.0 / inverse_flattening;
  }
};

inline constexpr std::size_t MAX_ELLIPSOIDS = 19;
inline constexpr std::size_t ELLIPSOID_NAME_BYTES = 32;

// Parses the list. Line ends LF, CR LF or a lone CR; blank lines are skipped. After the first
// line, a line gives an entry when it holds "=" after at least one character of name and two
// numbers follow it (free-form, comma or blanks between). Passed over: no name, numbers that do
// not read or are not finite, a <= 0, inverse flattening < 0 or in (0, 1]. Reading stops after
// MAX_ELLIPSOIDS entries. Fails (table empty) when the first word is not "[Ellipsoid]" or no
// line gives an entry; file_name only labels the failure.
Status parse_ellipsoid_ini(std::string_view bytes, const std::string& file_name,
                           std::vector<Ellipsoid>& table);

// Reads and parses the named file (a regular file of at most 1 MiB). Never creates it.
Status read_ellipsoid_ini(const std::string& file_name, std::vector<Ellipsoid>& table);

// 0-based index of the entry named exactly name, or 0 (the first entry) when none is.
std::size_t find_ellipsoid(const std::vector<Ellipsoid>& table, std::string_view name) noexcept;

}  // namespace trx

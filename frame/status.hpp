// Outcome of a read, a save or a parse: ok, or a reason with the file and line it concerns.
// A plain value type: copy it freely; any thread. An ok status holds no text and allocates
// nothing. Readers and writers return it instead of throwing; one message routine of the
// GUI layer shows it for reads the user started.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace trx {

struct Status final {
  std::string reason;     // empty when ok; otherwise says what went wrong, in plain words
  std::string file;       // the file concerned, empty when none
  std::int64_t line = 0;  // 1-based line of the file, 0 when no line applies

  [[nodiscard]] bool ok() const noexcept { return reason.empty(); }
  explicit operator bool() const noexcept { return ok(); }

  [[nodiscard]] static Status success() { return {}; }
  // A failure; an empty reason still counts as a failure ("failed").
  [[nodiscard]] static Status failure(std::string why, std::string file_name = {},
                                      std::int64_t line_number = 0) {
    Status s;
    s.reason = why.empty() ? std::string("failed") : std::move(why);
    s.file = std::move(file_name);
    s.line = line_number;
    return s;
  }

  // "file, line 12: reason", "file: reason" or "reason"; empty when ok.
  [[nodiscard]] std::string message() const {
    if (ok()) return {};
    std::string text;
    if (!file.empty()) {
      text = file;
      if (line > 0) text += ", line " + std::to_string(line);
      text += ": ";
    } else if (line > 0) {
      text = "line " + std::to_string(line) + ": ";
    }
    return text + reason;
  }
};

// A text as failure reasons quote it: in double quotes, cut after its first 40 bytes
// with "..." after the cut. Control bytes (a NUL from a damaged file, say) are written as
// \xNN, so a message never carries them raw.
[[nodiscard]] inline std::string quote_excerpt(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string q = "\"";
  for (const char c : text.substr(0, 40)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      q += "\\x";
      q += kHex[u >> 4];
      q += kHex[u & 0xF];
    } else {
      q += c;
    }
  }
  if (text.size() > 40) q += "...";
  q += '"';
  return q;
}

}  // namespace trx

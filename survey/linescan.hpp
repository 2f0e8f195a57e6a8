// Line and word scanning of text data: the lines of a byte buffer or of an open file, blank
// lines told apart, and a line split into words by the free-form rules. Shared by the native
// text file reader and the import of delimited text files of any column layout.
//
// Lines: LF, CR LF or a lone CR ends a line, so files of any of the three conventions read
// alike; the last line needs no line end. A limit on the line length (set_limit) lets a
// reader refuse a file whose first line never ends without buffering all of it. A line
// holding only blanks and control bytes (NULs of a file cut short, a DOS end-of-file mark)
// counts as blank; next_nonblank skips such lines. Line numbers are 1-based and count every
// line, blank or not, so they name the line in the file.
//
// Words (split_words): blanks, tabs and commas separate; blanks around a comma belong to it; two
// commas in a row, or a comma first, give an empty word; a quoted text ('...' or "...") is one
// word; a slash ends the line; r*v stands for r copies of v. That is enough for files delimited
// by blanks, tabs or commas in any mix. Lines of plain words and blanks are split in place
// (the views point into the line); others go through the free-form reader (frame/freeform.hpp)
// and the views point into the words vector.
//
// Thread rule: plain values and functions; a walker belongs to one thread.
// Ownership: LineWalker views the caller's bytes, FileLines reads a FILE* the caller owns and
// keeps open; a returned line stays valid until the next call on the same walker.
// Failure: split_words returns a Status with the free-form reader's reason; FileLines::failed
// tells whether a read error ended the file early.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"

namespace trx {

// True when the line holds only blanks and control bytes (bytes up to 0x20, and 0x7F).
inline bool is_blank_line(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  });
}

// Finds the end of the line that starts at p, within the n bytes there: LF, CR LF or a lone CR.
// len receives the line's length without its end, skip the length of the end (0 for a last
// line without one). false when the line may go on beyond the n bytes: more bytes follow (last
// is false) and no line end was seen, or a CR is the last byte and its LF may follow.
inline bool find_line_end(const char* p, std::size_t n, bool last, std::size_t& len,
                          std::size_t& skip) {
  const auto* lf = static_cast<const char*>(std::memchr(p, '\n', n));
  const std::size_t scan = lf != nullptr ? static_cast<std::size_t>(lf - p) : n;
  const auto* cr = static_cast<const char*>(std::memchr(p, '\r', scan));
  if (cr != nullptr) {
    len = static_cast<std::size_t>(cr - p);
    if (len + 1 < n) {
      skip = p[len + 1] == '\n' ? 2 : 1;
      return true;
    }
    skip = 1;
    return last;
  }
  len = scan;
  skip = lf != nullptr ? 1 : 0;
  return lf != nullptr || (last && n > 0);
}

// No limit on the length of a line.
inline constexpr std::size_t unlimited_line = static_cast<std::size_t>(-1);

// Walks the lines of a byte buffer held by the caller.
struct LineWalker {
  std::string_view bytes;
  std::size_t pos = 0;
  std::int64_t number = 0;  // 1-based number of the line last returned
  // Longest line returned; a longer one ends the walk with too_long() set.
  std::size_t limit = unlimited_line;

  bool failed() const noexcept { return false; }  // bytes in memory cannot fail to read
  bool too_long() const noexcept { return overlong; }
  void set_limit(std::size_t max_length) noexcept { limit = max_length; }
  bool next(std::string_view& line) {
    if (pos >= bytes.size()) return false;
    std::size_t len = 0, skip = 0;
    (void)find_line_end(bytes.data() + pos, bytes.size() - pos, true, len, skip);
    if (len > limit) {
      overlong = true;
      return false;
    }
    line = bytes.substr(pos, len);
    pos += len + skip;
    ++number;
    return true;
  }
  bool next_nonblank(std::string_view& line) {
    while (next(line)) {
      if (!is_blank_line(line)) return true;
    }
    return false;
  }

  bool overlong = false;  // a line beyond the limit ended the walk
};

// Walks the lines of an open file through one reused buffer (1 MiB at first, doubled when a
// line does not fit). With a limit set, a line longer than the limit ends the walk
// (too_long()) after at most about twice the limit was buffered.
class FileLines {
public:
  explicit FileLines(std::FILE* file) : file_(file), buffer_(1 << 20) {}
  std::int64_t number = 0;  // 1-based number of the line last returned

  bool failed() const noexcept { return failed_; }
  bool too_long() const noexcept { return too_long_; }
  void set_limit(std::size_t max_length) noexcept { limit_ = max_length; }
  bool next(std::string_view& line) {
    for (;;) {
      const char* start = buffer_.data() + begin_;
      const std::size_t avail = end_ - begin_;
      std::size_t len = 0, skip = 0;
      if (find_line_end(start, avail, eof_, len, skip)) {
        if (len > limit_) {
          too_long_ = true;
          return false;
        }
        line = std::string_view(start, len);
        begin_ += len + skip;
        ++number;
        return true;
      }
      if (eof_) return false;
      if (avail > limit_) {
        too_long_ = true;
        return false;
      }
      refill();
    }
  }
  bool next_nonblank(std::string_view& line) {
    while (next(line)) {
      if (!is_blank_line(line)) return true;
    }
    return false;
  }

private:
  // Moves the unfinished line to the front (growing the buffer when it fills it) and reads on.
  void refill();

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t limit_ = unlimited_line;
  bool eof_ = false;
  bool failed_ = false;
  bool too_long_ = false;
};

// The number of lines that are not blank from the walker's position on.
template <typename Lines>
std::size_t count_nonblank(Lines& lines) {
  std::size_t n = 0;
  std::string_view line;
  while (lines.next_nonblank(line)) ++n;
  return n;
}

// Splits a line into at most max_words words by the rules above; views receive the words
// (cleared first), words is scratch storage that views may point into and is reused from
// call to call. A fault among the first max_words values fails with the free-form reader's
// reason; faults beyond them are not looked at.
Status split_words(std::string_view line, std::size_t max_words, std::vector<std::string>& words,
                   std::vector<std::string_view>& views);

}  // namespace trx

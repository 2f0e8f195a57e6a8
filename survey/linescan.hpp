// Line and word scanning of text data: the lines of a byte buffer or of an open file, blank
// lines told apart, and a line split into words by the free-form rules. Shared by the native
// text file reader and the import of delimited text files of any column layout.
//
// Lines: LF ends a line and a CR right before it is dropped, so LF and CR LF files read alike;
// the last line needs no line end. A line holding only blanks and control bytes (NULs of a file
// cut short, a DOS end-of-file mark) counts as blank; next_nonblank skips such lines. Line
// numbers are 1-based and count every line, blank or not, so they name the line in the file.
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

// Walks the lines of a byte buffer held by the caller.
struct LineWalker {
  std::string_view bytes;
  std::size_t pos = 0;
  std::int64_t number = 0;  // 1-based number of the line last returned

  bool failed() const noexcept { return false; }  // bytes in memory cannot fail to read
  bool next(std::string_view& line) {
    if (pos >= bytes.size()) return false;
    const std::size_t lf = bytes.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
    ++number;
    return true;
  }
  bool next_nonblank(std::string_view& line) {
    while (next(line)) {
      if (!is_blank_line(line)) return true;
    }
    return false;
  }
};

// Walks the lines of an open file through one reused buffer (1 MiB at first, doubled when a
// line does not fit).
class FileLines {
public:
  explicit FileLines(std::FILE* file) : file_(file), buffer_(1 << 20) {}
  std::int64_t number = 0;  // 1-based number of the line last returned

  bool failed() const noexcept { return failed_; }
  bool next(std::string_view& line) {
    for (;;) {
      const char* start = buffer_.data() + begin_;
      const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
      if (lf != nullptr || (eof_ && begin_ < end_)) {
        const std::size_t len =
            lf != nullptr ? static_cast<std::size_t>(lf - start) : end_ - begin_;
        line = std::string_view(start, len);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        begin_ += lf != nullptr ? len + 1 : len;
        ++number;
        return true;
      }
      if (eof_) return false;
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
  bool eof_ = false;
  bool failed_ = false;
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

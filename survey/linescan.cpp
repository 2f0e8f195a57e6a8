// Line and word scanning: the file walker's refill and the word splitter.
#include "survey/linescan.hpp"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/freeform.hpp"

namespace trx {
namespace {

// Byte classes of the quick splitter: word characters, separators, and bytes whose
// free-form meaning (quotes, slash, repeat counts, control characters) needs the full reader.
enum : std::uint8_t { byte_word, byte_blank, byte_comma, byte_special };

constexpr std::array<std::uint8_t, 256> byte_classes = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = byte_special;
  t[0x7F] = byte_special;
  t[static_cast<unsigned char>('\t')] = byte_blank;
  t[static_cast<unsigned char>(' ')] = byte_blank;
  t[static_cast<unsigned char>(',')] = byte_comma;
  for (const char c : {'"', '\'', '/', '*'}) t[static_cast<unsigned char>(c)] = byte_special;
  return t;
}();

std::uint8_t byte_class(char c) { return byte_classes[static_cast<unsigned char>(c)]; }

// The first position at or after i whose byte is not a word byte, or line.size().
std::size_t word_end(std::string_view line, std::size_t i) {
  while (i < line.size() && byte_class(line[i]) == byte_word) ++i;
  return i;
}

#if defined(__SSE2__)
// Masks of 64 bytes of a line from position `at` (bytes past the end count as blanks): bit i
// of `word` is set for a word byte, of `other` for a comma or a byte the full reader must see.
void classify_block(std::string_view line, std::size_t at, std::uint64_t& word,
                    std::uint64_t& other) {
  alignas(16) char tail[64];
  const char* p = line.data() + at;
  if (line.size() - at < 64) {
    std::memset(tail, ' ', sizeof tail);
    std::memcpy(tail, p, line.size() - at);
    p = tail;
  }
  word = 0;
  other = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i blank =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    const __m128i low =
        _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x20)), v);  // unsigned v <= 0x20
    __m128i odd = _mm_andnot_si128(blank, low);                   // control bytes
    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8(',')));
    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('/')));
    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('*')));
    const auto b = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(blank)));
    const auto o = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(odd)));
    word |= (~(b | o) & 0xFFFFu) << (16 * k);
    other |= o << (16 * k);
  }
}

// The quick split of a line of words and blanks alone: false (nothing split) when the line
// holds a comma or a byte that needs the full reader anywhere, else the words as views.
bool split_blank_separated(std::string_view line, std::size_t max_words,
                           std::vector<std::string_view>& views) {
  const std::size_t n = line.size();
  bool in_word = false;
  std::size_t start = 0;
  for (std::size_t at = 0; at < n; at += 64) {
    std::uint64_t word = 0, other = 0;
    classify_block(line, at, word, other);
    if (other != 0) return false;
    // Walk the edges of the word bits: a start where a word bit follows a blank, an end
    // where a blank follows a word bit.
    std::uint64_t edges = word ^ ((word << 1) | (in_word ? 1U : 0U));
    while (edges != 0) {
      const std::size_t pos = at + static_cast<std::size_t>(__builtin_ctzll(edges));
      edges &= edges - 1;
      if (!in_word) {
        start = pos;
      } else if (views.size() < max_words) {
        views.push_back(line.substr(start, pos - start));
      }
      in_word = !in_word;
    }
  }
  if (in_word && views.size() < max_words) views.push_back(line.substr(start));
  return true;
}
#endif

// Lines of plain words are split here; others by the free-form reader.

}  // namespace

void FileLines::refill() {
  const std::size_t rest = end_ - begin_;
  std::memmove(buffer_.data(), buffer_.data() + begin_, rest);
  begin_ = 0;
  end_ = rest;
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const std::size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += n;
  if (n == 0) {
    eof_ = true;
    failed_ = std::ferror(file_) != 0;
  }
}

Status split_words(std::string_view line, std::size_t max_words, std::vector<std::string>& words,
                   std::vector<std::string_view>& views) {
  views.clear();
#if defined(__SSE2__)
  if (split_blank_separated(line, max_words, views)) return Status::success();
  views.clear();
#endif
  bool plain = true;
  {
    std::size_t i = 0;
    const std::size_t n = line.size();
    bool expect_value = true;  // at the start, or after a comma
    while (i < n && views.size() < max_words) {
      const std::uint8_t k = byte_class(line[i]);
      if (k == byte_blank) {
        ++i;
      } else if (k == byte_comma) {
        if (expect_value) views.emplace_back();
        expect_value = true;
        ++i;
      } else {
        const std::size_t start = i;
        std::uint8_t c = k;
        if (c == byte_word) {
          i = word_end(line, i + 1);
          if (i < n) c = byte_class(line[i]);
        }
        if (c == byte_special) {
          plain = false;
          break;
        }
        views.push_back(line.substr(start, i - start));
        expect_value = false;
      }
    }
    // Any such byte in the rest of the line sends the line to the full reader as well.
    if (plain && views.size() == max_words) {
      for (; i < n && plain; ++i) plain = byte_class(line[i]) != byte_special;
    }
  }
  if (plain) return Status::success();
  views.clear();

  // As many words as the reader finds values (a repeat count gives several, a quote inside a
  // word is text); a fault among the columns is read once more so that it is reported.
  bool fault = false;
  std::size_t count = count_free_values(line, max_words, fault);
  if (fault && count < max_words) ++count;
  words.assign(count, std::string());
  std::vector<FreeTarget> targets;
  targets.reserve(count);
  for (std::string& w : words) targets.emplace_back(&w);
  Status st = read_free(line, targets);
  if (!st.ok()) return st;
  for (const std::string& w : words) views.emplace_back(w);
  return Status::success();
}

}  // namespace trx

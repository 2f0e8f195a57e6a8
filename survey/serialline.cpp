// Cutting received bytes into the instrument's lines.
#include "survey/serialline.hpp"

#include <cstring>

namespace trx {
namespace {

// Taken bytes are dropped from the front of the buffer once they are this many (or all).
constexpr std::size_t compact_after = 1 << 16;

bool is_trailing_junk(char c) { return c == '\r' || c == ' ' || c == '\t'; }

}  // namespace

void LineSplitter::feed(std::string_view bytes) {
  // Taken bytes are erased only once all are taken or at least 64 KiB have piled up, so each erase
  // is paid for by many lines instead of one per line.
  if (start_ > 0 && (start_ == buffer_.size() || start_ >= compact_after)) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

LineWait LineSplitter::next(std::string& line) {
  const char* from = buffer_.data() + start_ + scan_;
  const std::size_t unscanned = pending() - scan_;
  const auto* lf = static_cast<const char*>(std::memchr(from, '\n', unscanned));
  if (lf == nullptr) {
    // scan_ records that these bytes hold no LF, so the next call searches only newly fed bytes.
    scan_ = pending();
    return scan_ > max_line_bytes ? LineWait::too_long : LineWait::timeout;
  }
  const std::size_t length = scan_ + static_cast<std::size_t>(lf - from);
  if (length > max_line_bytes) return LineWait::too_long;
  std::size_t kept = length;
  while (kept > 0 && is_trailing_junk(buffer_[start_ + kept - 1])) --kept;
  line.assign(buffer_, start_, kept);
  // The +1 steps over the LF itself.
  start_ += length + 1;
  scan_ = 0;
  return LineWait::line;
}

bool LineSplitter::has_line() {
  const char* from = buffer_.data() + start_ + scan_;
  const std::size_t unscanned = pending() - scan_;
  if (std::memchr(from, '\n', unscanned) != nullptr) return true;
  // Same bookkeeping as next, so a later next does not search these bytes again.
  scan_ = pending();
  return scan_ > max_line_bytes;
}

}  // namespace trx

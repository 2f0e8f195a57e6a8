// The text import: line scanning, preview and the import run.
#include "survey/asciiimport.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>

#include "frame/util.hpp"
#include "survey/bytesource.hpp"
#include "survey/linescan.hpp"

namespace trx {
namespace {

// Only spaces and tabs are removed from either end; other control bytes stay. The preview uses
// this for the rows it skips.
std::string trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Calls the progress callback at most every 50 ms; false once it asked to stop.
class Throttle final {
public:
  // The callback is held by reference, so it must outlive the Throttle. In read_lines both live in
  // the same call.
  explicit Throttle(const AsciiImport::Progress& progress) : progress_(progress) {}
  bool tick(std::int64_t done) {
    // The clock is read only when done is a multiple of 256. For example, done 300 returns true
    // without asking, while 512 checks whether 50 ms have passed since the last call.
    if (!progress_ || (done & 255) != 0) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(50)) return true;
    last_ = now;
    return progress_(done);
  }
  // The final count is reported unconditionally when a callback exists, so the caller always sees
  // the end even between throttled ticks.
  bool finish(std::int64_t done) const { return !progress_ || progress_(done); }

private:
  const AsciiImport::Progress& progress_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

// Counts the non-blank lines of the bytes (blank as the shared line scanner counts it) and
// keeps the first KEPT_LINES; CR LF, LF and a lone CR end a line, so files of the old
// Macintosh kind import too. The import walks the rest again rather than keeping a list of
// every line, which for a large file would be much fresh memory to map in and fill.
AsciiImport::AsciiImport(std::string bytes, std::string file_name)
    : bytes_(std::move(bytes)), file_name_(std::move(file_name)) {
  lines_.reserve(KEPT_LINES);
  LineWalker walker{bytes_};
  std::string_view line;
  while (walker.next(line)) {
    if (is_blank_line(line)) continue;
    ++line_count_;
    // The resume point is updated only while lines are being kept. It therefore ends just past the
    // last kept line, where each_line_from restarts its walk.
    if (lines_.size() < KEPT_LINES) {
      lines_.push_back(
          {static_cast<std::size_t>(line.data() - bytes_.data()), line.size(), walker.number});
      rest_offset_ = walker.pos;
      rest_number_ = walker.number;
    }
  }
}

template <class F>
bool AsciiImport::each_line_from(std::size_t first, F&& f) const {
  for (std::size_t i = first; i < lines_.size(); ++i) {
    if (!f(text(lines_[i]), lines_[i].number, i)) return false;
  }
  // When every non-blank line was kept, the bytes need no second walk.
  if (line_count_ == lines_.size()) return true;
  LineWalker walker{bytes_, rest_offset_, rest_number_};
  std::string_view line;
  // The index continues from lines_.size() and, as in the constructor, counts only non-blank
  // lines. Lines before first are counted but not passed to f, so indices match those of the kept
  // lines.
  for (std::size_t i = lines_.size(); walker.next(line);) {
    if (is_blank_line(line)) continue;
    if (i >= first && !f(line, walker.number, i)) return false;
    ++i;
  }
  return true;
}

Status AsciiImport::open(const std::string& file_name, AsciiImport& out) {
  FileByteSource in(file_name);
  if (!in.is_open()) return Status::failure("the file " + in.open_failure(), file_name);
  // A size above half the address range is refused before any allocation.
  if (in.remaining() > std::numeric_limits<std::size_t>::max() / 2) {
    return Status::failure("the file is too large", file_name);
  }
  try {
    std::string bytes(static_cast<std::size_t>(in.remaining()), '\0');
    if (!in.read(bytes.data(), bytes.size())) {
      return Status::failure("the file cannot be read", file_name);
    }
    // out is assigned only after the read succeeded, so every failure leaves it unchanged.
    out = AsciiImport(std::move(bytes), file_name);
  } catch (const std::bad_alloc&) {
    return Status::failure("not enough memory to read the file", file_name);
  }
  return Status::success();
}

int AsciiImport::max_skip() const noexcept {
  // For example, 5 lines give 4 and 100 lines give 59, so at least one data line is always left.
  if (line_count_ == 0) return -1;
  return std::min(line_count() - 1, static_cast<int>(MAX_SKIP_ROWS));
}

AsciiImport::Preview AsciiImport::preview(int skip) const {
  Preview p;
  // Without lines max_skip() is -1, so the upper bound becomes 0 and the clamp stays valid.
  skip = std::clamp(skip, 0, std::max(max_skip(), 0));
  const auto first = static_cast<std::size_t>(skip);
  for (std::size_t i = 0; i < first && i < lines_.size(); ++i) {
    p.skipped.push_back(trimmed(text(lines_[i])));
  }
  if (first >= lines_.size()) return p;
  // The first data line fixes the column count, with empty fields counted. Every row is padded or
  // cut to that count.
  p.column_count = count_fields(text(lines_[first]), true);
  if (p.column_count > MAX_COLUMNS) {
    p.status = Status::failure("the line has " + std::to_string(p.column_count) +
                                   " columns, more than the " + std::to_string(MAX_COLUMNS) +
                                   " a survey file can have",
                               file_name_, lines_[first].number);
    p.column_count = 0;
    return p;
  }
  std::vector<std::string> fields;
  for (std::size_t i = first; i < lines_.size(); ++i) {
    if (p.rows.size() == PREVIEW_ROWS) {
      p.more = true;
      break;
    }
    // fields is sized to the line's own count, capped at column_count, so a shorter line still
    // splits. It is then padded with blanks. For example, with column_count 5, a 3-field line
    // splits into 3 texts and shows 2 empty cells. A failed split leaves the empty strings.
    const int own = std::min(count_fields(text(lines_[i]), true), p.column_count);
    fields.assign(static_cast<std::size_t>(std::max(own, 0)), std::string());
    // A line that does not split shows as far as it goes: blank cells.
    split_line_fields(text(lines_[i]), fields);
    fields.resize(static_cast<std::size_t>(p.column_count));
    p.rows.push_back(fields);
  }
  return p;
}

// Running out of memory anywhere in the read empties and frees readings, so no partial import is
// left.
AsciiImport::Result AsciiImport::read(const ST_ASCIIFORMAT& format, int column_count,
                                      std::vector<ST_TRX_RECORD>& readings,
                                      const Progress& progress) const {
  try {
    return read_lines(format, column_count, readings, progress);
  } catch (const std::bad_alloc&) {
    readings.clear();
    readings.shrink_to_fit();
    Result result;
    result.status = Status::failure("not enough memory to read the file", file_name_);
    return result;
  }
}

AsciiImport::Result AsciiImport::read_lines(const ST_ASCIIFORMAT& format, int column_count,
                                            std::vector<ST_TRX_RECORD>& readings,
                                            const Progress& progress) const {
  Result result;
  // Every channel is checked, not just the first, so the result lists all unusable settings.
  for (int k = 1; k <= ASCII_CHANNEL_COUNT; ++k) {
    if (check_format_entry(k, format.entry(k), column_count) != EntryFault::none) {
      result.bad_channels.push_back(k);
    }
  }
  if (!result.bad_channels.empty()) return result;
  const CompiledAsciiFormat compiled(format, column_count);
  // The skip is clamped to 0..59 and then to the line count, so data_lines is never negative.
  const auto skip = static_cast<std::size_t>(std::clamp(format.skip_rows, 0, MAX_SKIP_ROWS));
  const std::size_t first = std::min(skip, line_count_);
  result.data_lines = static_cast<int>(line_count_ - first);
  readings.clear();
  // Failed lines are popped again, so the vector never grows past this reservation, and
  // emplace_back never reallocates.
  readings.reserve(static_cast<std::size_t>(result.data_lines));
  // Mapping in the room for millions of readings takes a while: a stop is taken meanwhile.
  const bool prepared =
      prefault_records(readings, [&progress] { return !progress || progress(0); });
  // A negative column count is treated as zero columns.
  const auto count = static_cast<std::size_t>(std::max(column_count, 0));
  std::vector<std::string> columns(count);
  std::vector<std::string_view> views;
  views.reserve(count);
  Throttle throttle(progress);
  const bool whole =
      prepared &&
      each_line_from(first, [&](std::string_view line, std::int64_t number, std::size_t i) {
        // Parsed in place: the reading is written once, into the room reserved for it.
        ST_TRX_RECORD& reading = readings.emplace_back();
        // A line whose quick split finds too few values, or whose free-form split fails, keeps
        // failed at 1.
        int failed = 1;  // "M" stands for a line that did not split
        // Most lines split in place; the rest go through the free-form reader.
        const QuickSplit quick = split_line_views(line, count, views);
        if (quick == QuickSplit::split) {
          failed = compiled.parse(std::span<const std::string_view>(views), reading);
        } else if (quick == QuickSplit::not_plain && split_line_fields(line, columns)) {
          failed = compiled.parse(std::span<const std::string>(columns), reading);
        }
        if (failed != 0) {
          readings.pop_back();
          result.errors.push_back({number, failed});
        }
        // i + 1 counts skipped rows too, because i indexes all non-blank lines from the top.
        return throttle.tick(static_cast<std::int64_t>(i + 1));
      });
  // finish is only reached after a whole walk. A stop discards the readings and also the line
  // errors gathered so far.
  if (!whole || !throttle.finish(static_cast<std::int64_t>(line_count_))) {
    readings.clear();
    readings.shrink_to_fit();
    result.errors.clear();
    result.stopped = true;
  }
  result.imported = static_cast<int>(readings.size());
  return result;
}

void AsciiImport::add(Result& result, std::vector<ST_TRX_RECORD>&& readings,
                      T_TRXDATA& data) const {
  // Nothing is handed over after a stop, a failed read or an empty result, so added stays false.
  if (result.stopped || !result.status.ok() || readings.empty()) return;
  result.added = data.add_records_taking(std::move(readings));
  if (!result.added) {
    result.status =
        Status::failure("not enough memory to add the readings; nothing was added", file_name_);
  }
}

AsciiImport::Result AsciiImport::run(const ST_ASCIIFORMAT& format, int column_count,
                                     T_TRXDATA& data, const Progress& progress) const {
  std::vector<ST_TRX_RECORD> readings;
  Result result = read(format, column_count, readings, progress);
  add(result, std::move(readings), data);
  return result;
}

std::vector<std::string> default_column_labels(int count) {
  std::vector<std::string> labels;
  for (int c = 1; c <= count; ++c) labels.push_back("Ch" + std::to_string(c));
  return labels;
}

bool header_column_labels(std::string_view line, std::vector<std::string>& labels) {
  // The field count is taken before the leading slashes are dropped.
  if (count_fields(line, true) < static_cast<int>(labels.size())) return false;
  while (!line.empty() && line.front() == '/') line.remove_prefix(1);
  return split_line_fields(line, labels);
}

}  // namespace trx

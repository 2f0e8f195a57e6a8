// The text import: a foreign text file of any column layout, its preview, and the import of
// its data lines into readings through an import format (survey/asciiformat.hpp).
//
// Lines end with CR LF, LF or a lone CR; blank lines (blanks and control bytes only) count for
// nothing: not as skipped rows, not as data lines, not in the preview. Lines are taken whole.
// Line numbers in reports are physical, counted from 1 at the top of the file.
//
// Thread rule: the const operations may run on several threads at once (a worker reads while
// the dialog previews); run() and add() touch the data model given to them on the model's
// thread. Ownership: the import keeps its own copy of the file's bytes. Failure: a line that
// does not read is reported and skipped; the import itself reports a format that is not
// usable, and a data model that could not take the readings (nothing added).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"
#include "survey/asciiformat.hpp"
#include "survey/trxdata.hpp"

namespace trx {

// Rows the preview shows.
inline constexpr int PREVIEW_ROWS = 20;
// Lines kept for the preview: as many as the largest skip and a full preview, and the one
// that tells whether more follow. The import walks the bytes for the lines after them.
inline constexpr int KEPT_LINES = MAX_SKIP_ROWS + PREVIEW_ROWS + 1;
// Columns a data line of a survey file can have: the eleven channels read at most one column
// each, so a wider line is no survey table (and showing millions of columns would freeze the
// preview).
inline constexpr int MAX_COLUMNS = 1000;

class AsciiImport final {
public:
  // One non-blank line: where it lies in the bytes (without its line end), and its number.
  struct TextLine {
    std::size_t offset = 0;
    std::size_t size = 0;
    std::int64_t number = 0;  // physical line number, 1-based
  };

  struct Preview {
    std::vector<std::string> skipped;            // the skipped lines, trimmed
    int column_count = 0;                        // fields of the first data line, empties counted
    std::vector<std::vector<std::string>> rows;  // up to PREVIEW_ROWS rows of column_count cells
    bool more = false;                           // a data line follows the last row shown
    Status status;  // not ok: the first data line has more than MAX_COLUMNS columns (no rows)
  };

  // A line that did not import: its physical number and the channel that failed (1 "M" when
  // the line did not split into the columns).
  struct LineError {
    std::int64_t line = 0;
    int channel = 0;
  };

  struct Result {
    std::vector<int> bad_channels;  // channels whose setting is unusable; nothing imported
    std::vector<LineError> errors;
    int imported = 0;      // readings made
    int data_lines = 0;    // data lines after the skipped rows
    bool stopped = false;  // the progress asked to stop: no readings, nothing added
    bool added = false;    // the data model took the readings
    Status status;         // not ok: the readings did not fit in memory (nothing added)
  };

  // Called with the count of lines done (skipped rows included), at most about 20 times a
  // second and once at the end; returns false to stop the import.
  using Progress = std::function<bool(std::int64_t done)>;

  // Takes the bytes of the file; file_name only labels failures.
  explicit AsciiImport(std::string bytes = {}, std::string file_name = {});

  // Reads the whole file into out; a failure names the file and leaves out unchanged.
  static Status open(const std::string& file_name, AsciiImport& out);

  [[nodiscard]] const std::string& file_name() const noexcept { return file_name_; }
  // The first KEPT_LINES non-blank lines (all when fewer), in file order.
  [[nodiscard]] const std::vector<TextLine>& first_lines() const noexcept { return lines_; }
  // All non-blank lines.
  [[nodiscard]] int line_count() const noexcept { return static_cast<int>(line_count_); }
  // The text of a line of first_lines().
  [[nodiscard]] std::string_view text(const TextLine& line) const noexcept {
    return std::string_view(bytes_).substr(line.offset, line.size);
  }
  // The largest row count that may be skipped: min(line count - 1, 59); -1 without lines.
  [[nodiscard]] int max_skip() const noexcept;

  // The preview with `skip` rows skipped (clamped to 0..max_skip()).
  [[nodiscard]] Preview preview(int skip) const;

  // Reads every data line after format.skip_rows rows into readings: each line starts from
  // the default reading; coordinates and CorrD stay zero. Nothing is read when a channel's
  // setting is unusable for column_count columns. A stop asked by the progress leaves
  // readings empty and the result stopped; running out of memory leaves them empty and says
  // so in the status.
  Result read(const ST_ASCIIFORMAT& format, int column_count, std::vector<ST_TRX_RECORD>& readings,
              const Progress& progress = {}) const;

  // Hands the readings of a read that was not stopped to the data model in one call of
  // add_records (nothing for none); result.added and result.status say how it went.
  void add(Result& result, std::vector<ST_TRX_RECORD>&& readings, T_TRXDATA& data) const;

  // read(), then add().
  Result run(const ST_ASCIIFORMAT& format, int column_count, T_TRXDATA& data,
             const Progress& progress = {}) const;

private:
  std::string bytes_;
  std::string file_name_;
  std::vector<TextLine> lines_;  // the first non-blank lines
  std::size_t line_count_ = 0;
  // Where the walk of the bytes goes on after the kept lines: the byte after the last one's
  // line end, and its physical number.
  std::size_t rest_offset_ = 0;
  std::int64_t rest_number_ = 0;

  // Calls f(text, physical number, index) for each non-blank line from the one of index first
  // while it returns true; false when f stopped the walk.
  template <class F>
  bool each_line_from(std::size_t first, F&& f) const;
  Result read_lines(const ST_ASCIIFORMAT& format, int column_count,
                    std::vector<ST_TRX_RECORD>& readings, const Progress& progress) const;
};

// Labels "Ch1" .. "Ch<n>".
std::vector<std::string> default_column_labels(int count);

// Takes column labels from a header line: its leading "/" characters dropped, then split like
// a data line into labels.size() texts. False (labels unchanged) when the line holds fewer
// fields than labels (empty fields counted) or does not split.
bool header_column_labels(std::string_view line, std::vector<std::string>& labels);

}  // namespace trx

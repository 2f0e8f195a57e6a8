// The text-import format: which column (or constant) and which layout gives each of the
// eleven import channels of a reading, its saved form (*.trxfmt), the check of one channel
// setting, the turning of column texts into the fields of a reading, and the splitting of a
// text line into column texts.
//
// A *.trxfmt file is the 464-byte image of the format (little-endian, texts blank padded
// without terminator):
//   0   16 bytes  tag "TRX-Flux Format>"
//   16  int32     rows to skip (0..59)
//   20  int32     reserved, kept as read
//   24  11 entries of 40 bytes: int32 source (1 column, 2 constant), int32 column (1-based,
//       0 none), 32 bytes text (the column's layout, or the constant)
// Longer files are read too (only the first 464 bytes count).
//
// Thread rule: plain values and pure functions, any thread; the file routines touch only the
// file they are given. Failure: checks and parses return a fault or false; the file routines
// a Status naming the file and the reason, leaving the caller's format unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"
#include "survey/typedef.hpp"

namespace trx {

// The import channels, in entry order.
enum AsciiChannel : int {
  AC_M = 1,
  AC_DATE = 2,
  AC_TIME = 3,
  AC_LINE = 4,
  AC_POS = 5,
  AC_FIELD = 6,
  AC_ERR = 7,
  AC_AMP = 8,
  AC_DECAY = 9,
  AC_GRAD = 10,
  AC_NOTE = 11,
};
inline constexpr int ASCII_CHANNEL_COUNT = 11;

// Where a channel takes its value from.
inline constexpr std::int32_t SOURCE_COLUMN = 1;
inline constexpr std::int32_t SOURCE_CONSTANT = 2;

inline constexpr std::size_t TRXFMT_SIZE = 464;
inline constexpr std::string_view TRXFMT_TAG = "TRX-Flux Format>";
inline constexpr std::size_t ENTRY_TEXT_SIZE = 32;  // bytes of a stored layout or constant
inline constexpr std::int32_t MAX_SKIP_ROWS = 59;

// Line and position values outside this range are refused.
inline constexpr std::int32_t LINE_POS_LIMIT = 99999;

// Which setting of a channel entry is unusable. The values are the ids of the import
// dialog's controls that hold the setting, so the dialog can move the focus there.
enum class EntryFault : int {
  none = 0,
  column = 1146,    // the column box
  format = 1147,    // the layout box
  constant = 1142,  // the constant box
};

// One channel's setting.
struct ST_ASCIIENTRY {
  std::int32_t source = SOURCE_COLUMN;
  std::int32_t column = 0;  // 1-based column of the file; 0 none chosen
  std::string text;         // layout (column) or constant; trimmed, at most 32 bytes

  friend bool operator==(const ST_ASCIIENTRY&, const ST_ASCIIENTRY&) = default;
};

// The whole import format; a default object holds the initial format.
struct ST_ASCIIFORMAT {
  std::int32_t skip_rows = 0;
  std::int32_t reserved = 0;
  std::array<ST_ASCIIENTRY, ASCII_CHANNEL_COUNT> entries = default_entries();

  // Entry of channel k (1..11); k is not checked.
  ST_ASCIIENTRY& entry(int k) { return entries[static_cast<std::size_t>(k - 1)]; }
  const ST_ASCIIENTRY& entry(int k) const { return entries[static_cast<std::size_t>(k - 1)]; }

  static std::array<ST_ASCIIENTRY, ASCII_CHANNEL_COUNT> default_entries();
  friend bool operator==(const ST_ASCIIFORMAT&, const ST_ASCIIFORMAT&) = default;
};

// The channel's name ("M", "Date", ... "note"), its layout choices and its constant choices
// (comma-separated lists as the dialog offers them); empty outside 1..11.
std::string_view ascii_channel_name(int k) noexcept;
std::string_view ascii_format_choices(int k) noexcept;
std::string_view ascii_constant_choices(int k) noexcept;

// The text cut to ENTRY_TEXT_SIZE bytes (never inside a UTF-8 sequence) and trimmed of
// trailing blanks, as an entry stores it.
std::string entry_text(std::string_view text);

// Checks channel k's entry against a file of column_count columns:
// - source 1: column 1..column_count, else column; then the layout (M: at least 7 characters
//   holding four words; Date: a date layout; Time: "float" or a time layout), else format;
// - source 2: the constant (M: first letter S, A, G or Z; Date "dd/mm/yyyy" and Time
//   "hh:mm:ss" at fixed positions with any separators; Line, Position: integer within
//   +-99999; Error, Decay, Grad: a finite number; Amp 0..9; note 0..40), else constant;
// - any other source: format.
// A date layout is either letters only holding "YY", "MM" and "DD" (positional: each part
// sits where its letters stand) or three letter groups between two separators whose first
// letters give the order ("YY/MM/DD", "DD.MM.YYYY"); time layouts alike with h, m, s.
EntryFault check_format_entry(int k, const ST_ASCIIENTRY& entry, int column_count);

// Reads channel k of one line into the reading: from columns[entry.column - 1] (source 1) or
// the constant (source 2). False when the text does not give a valid value for the channel
// (the reading may then hold part of it); see CompiledAsciiFormat for the rules. An entry
// that check_format_entry rejects gives false.
bool parse_channel_value(ST_TRX_RECORD& reading, int k, const ST_ASCIIENTRY& entry,
                         std::span<const std::string> columns);

// Splits a text line into fields.size() column texts, read free-form (blanks, tabs and
// commas separate; quoted texts keep their separators; a slash is text, not the end). Every
// field starts empty, so an empty value ("1,,3") gives an empty text. A "|" in the line
// comes out as "/". Values after the last field are ignored. False when the line holds
// fewer values or one does not read; fields is then unchanged.
bool split_line_fields(std::string_view line, std::vector<std::string>& fields);

// The quick form of split_line_fields for the common line: one without quotes, repeat counts,
// control bytes (a tab aside) or "|". Such a line is split into its first `count` column
// texts as views into the line, exactly the texts split_line_fields gives (split), or found
// to hold fewer values (too_few). Any other line is left to split_line_fields (not_plain).
enum class QuickSplit { split, too_few, not_plain };
QuickSplit split_line_views(std::string_view line, std::size_t count,
                            std::vector<std::string_view>& views);

// Date and time texts of the constants: day, month, year at characters 1-2, 4-5 and 7-10
// ("17/05/1999"); hour, minute, second at 1-2, 4-5, 7-8 ("12:30:00", "12.30.00"); the other
// characters may be any separators. No value when a part does not read as an integer.
std::optional<ST_TIME> parse_date_text(std::string_view text);
std::optional<ST_TIME> parse_time_text(std::string_view text);
bool check_date_text(std::string_view text);  // parses and passes check_date
bool check_time_text(std::string_view text);  // parses and passes check_time
// Year 1900..5000, month 1..12, day 1..days_in_month.
bool check_date(const ST_TIME& date) noexcept;
// Hour 0..23, minute 0..59, second 0..59.
bool check_time(const ST_TIME& time) noexcept;

// A format compiled once for many lines. Only usable when every entry passed
// check_format_entry for the file's column count (compile() says so).
//
// Per line, by channel:
// - M: the constant's first letter; or the column text equal (case-sensitive, trimmed) to word
//   1..4 of the layout gives S, A, G, Z.
// - Date: the layout's parts read as integers; a year 0..99 gets 2000 added; the date must pass
//   check_date. With separators, part 1 runs to the first separator 1, part 3 from the last
//   separator 2 to the end of the text; positional layouts need a text exactly as long as
//   the layout.
// - Time: alike; the seconds part may carry a decimal fraction ("45.5"), whose first three
//   digits give mSec (and flags bit 0). "float": decimal hours >= 0, carried to whole
//   seconds by hours_to_hms; an hour above 23 fails.
// - Line, Position: an integer within +-99999. Amp: an integer clamped to 0..9. note: an
//   integer, 0 when outside 0..40.
// - Field (>= 0), Grad: double; Error, Decay: float; finite values only.
// Other fields of the reading are left as they are.
class CompiledAsciiFormat final {
public:
  // Compiles the format for a file of column_count columns; the first channel (1..11) whose
  // entry is unusable is returned in bad_channel (0 when all are usable).
  CompiledAsciiFormat(const ST_ASCIIFORMAT& format, int column_count);

  [[nodiscard]] bool usable() const noexcept { return bad_channel_ == 0; }
  [[nodiscard]] int bad_channel() const noexcept { return bad_channel_; }

  // Reads all channels in order from the line's column texts into reading, stopping at the
  // first failure; returns 0 on success, else the failing channel (1..11). A compiled format
  // that is not usable returns its bad channel.
  int parse(std::span<const std::string> columns, ST_TRX_RECORD& reading) const;
  int parse(std::span<const std::string_view> columns, ST_TRX_RECORD& reading) const;

  struct Layout {
    bool positional = false;
    char order[3] = {};         // the part letters in text order (separated layouts)
    char separator[2] = {};     // first and second separator
    std::size_t first[3] = {};  // positional: first character of each part, in text order
    std::size_t last[3] = {};   // positional: last character of each part
    std::size_t length = 0;     // positional: length of the layout
  };
  struct Channel {
    int k = 0;
    std::int32_t source = SOURCE_COLUMN;
    std::size_t column = 0;  // 0-based
    bool time_float = false;
    Layout layout{};
    std::array<std::string, 4> words{};  // M column: the four words, trimmed
    ST_TRX_RECORD constant{};            // source 2: the reading with the constant applied
  };

private:
  std::array<Channel, ASCII_CHANNEL_COUNT> channels_{};
  int bad_channel_ = 0;
};

// ---- *.trxfmt files -------------------------------------------------------------------------

// The 464-byte image of the format.
std::string trxfmt_image(const ST_ASCIIFORMAT& format);

// Reads a format from the bytes of a *.trxfmt file into format. Refused (format unchanged,
// the Status naming file_name and why): fewer than 464 bytes, a wrong tag, rows to skip
// outside 0..59, a source other than 1 or 2, a negative column.
Status parse_trxfmt(std::string_view bytes, const std::string& file_name, ST_ASCIIFORMAT& format);

// Saves the format's image as the whole file, atomically.
Status save_trxfmt(const std::string& file_name, const ST_ASCIIFORMAT& format);
// Reads and checks a *.trxfmt file (parse_trxfmt); format unchanged on failure.
Status load_trxfmt(const std::string& file_name, ST_ASCIIFORMAT& format);

// The folder a saved format goes to ("trxfmt/" of the program folder when writable, else of
// the per-user data folder), and the folder a load starts in (the writable one when it holds
// a format, else the program folder's "trxfmt/"). Both end in "/".
std::string trxfmt_save_folder();
std::string trxfmt_load_folder();

}  // namespace trx

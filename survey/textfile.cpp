// Native text data file: writer with the fixed column layout, reader with the keyword table.
#include "survey/textfile.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>

#include "frame/atomic_save.hpp"
#include "frame/format.hpp"
#include "frame/freeform.hpp"
#include "frame/util.hpp"
#include "survey/bytesource.hpp"
#include "survey/linescan.hpp"

namespace trx {
namespace {

// ---- Writing --------------------------------------------------------------------------------

constexpr std::string_view record_format_own_msec =
    "(a1,1x,2(i02.2,'.'),i04.4,1x,2(i02.2,':'),i02.2,1x ,i3.3,2(1x,i6),2(1x,f12.7),2(1x,f12.03),"
    "1x,f8.1,1x,f10.3)";
constexpr std::string_view record_format_point_msec =
    "(a1,1x,2(i02.2,'.'),i04.4,1x,2(i02.2,':'),i02.2,'.',i3.3,2(1x,i6),2(1x,f12.7),2(1x,f12.03),"
    "1x,f8.1,1x,f10.3)";
constexpr std::string_view corrd_format = "(1x,f9.2)";
constexpr std::string_view err_a_d_format = "(1x,f5.2,1x,i1,1x,f3.1)";
constexpr std::string_view grad_format = "(1x,f10.2)";

std::int64_t clamp_part(std::int64_t v, std::int64_t hi) {
  return std::clamp<std::int64_t>(v, 0, hi);
}

// A mode letter that a reader takes back as one word: letters and digits as they are, anything
// else (a blank, a separator, a control byte from a damaged binary file) as 'S', which is what
// the reader makes of every letter other than S, A, G and Z anyway.
char writable_mode(char m) {
  const bool alnum = (m >= 'A' && m <= 'Z') || (m >= 'a' && m <= 'z') || (m >= '0' && m <= '9');
  return alnum ? m : 'S';
}

// The compiled formats of one save (or one list), looked up once.
struct RecordWriter {
  const Format& head;
  const Format& corrd;
  const Format& err_a_d;
  const Format& grad;
  TextFileOptions options;

  explicit RecordWriter(const TextFileOptions& o)
      : head(compiled_format(o.msec_column ? record_format_own_msec : record_format_point_msec)),
        corrd(compiled_format(corrd_format)),
        err_a_d(compiled_format(err_a_d_format)),
        grad(compiled_format(grad_format)),
        options(o) {}

  // The formats are fixed texts and every value has the kind its descriptor takes, so the
  // writes cannot fail; widening keeps every value readable.
  void write(std::string& out, const ST_TRX_RECORD& r) const {
    const FormatValue values[] = {
        writable_mode(r.M),
        clamp_part(r.Date.day(), 99),
        clamp_part(r.Date.month(), 99),
        clamp_part(r.Date.year(), 9999),
        clamp_part(r.Time.hour(), 99),
        clamp_part(r.Time.minute(), 99),
        clamp_part(r.Time.second(), 99),
        clamp_part(r.mSec, 999),
        r.Line,
        r.Pos,
        r.Latitude,
        r.Longitude,
        r.GPS_X,
        r.GPS_Y,
        r.GPS_Z,
        r.Field,
    };
    (void)head.write(out, values, Overflow::widen);
    if (options.corrd_column) (void)corrd.write(out, {r.CorrD}, Overflow::widen);
    (void)err_a_d.write(out, {r.Err, r.A, r.D}, Overflow::widen);
    if (r.M == 'G' || r.M == 'Z') {
      (void)grad.write(out, {r.Grad}, Overflow::widen);
    } else {
      out += " ----------";
    }
    out += ' ';
    out += note_code(std::max<int>(r.Note, 1));
  }
};

// Writes the records of the selected lines of a list; flush is called whenever out grows
// beyond a chunk and may empty it.
template <typename Flush>
void write_records(std::string& out, const T_TRXDATA::LineList& list,
                   const std::vector<bool>& flags, const RecordWriter& writer, Flush&& flush) {
  constexpr std::size_t chunk = 1 << 20;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i >= flags.size() || !flags[i]) continue;
    const ST_TRX_LINE& line = *list[i];
    if (line.record_count() <= 0) continue;
    for (const ST_TRX_RECORD& r : *line.records) {
      writer.write(out, r);
      out += "\r\n";
      if (out.size() >= chunk && !flush()) return;
    }
  }
}

// ---- Reading: header keywords -------------------------------------------------------------------

// One name of a column, UTF-8 and upper case; no name belongs to two columns.
struct Keyword {
  TRX_CHANNEL code;
  std::string_view name;
};

// One source line per column (two for the longest).
// clang-format off
constexpr Keyword keywords[] = {
    {CH_M, "M"}, {CH_M, "MODE"}, {CH_M, "模式"},
    {CH_DATE, "DATE"}, {CH_DATE, "日期"},
    {CH_TIME, "TIME"}, {CH_TIME, "时间"},
    {CH_LINE, "LINE"}, {CH_LINE, "线"}, {CH_LINE, "线号"},
    {CH_POS, "POS"}, {CH_POS, "POSITION"}, {CH_POS, "点"}, {CH_POS, "点号"},
    {CH_LATITUDE, "LAT"}, {CH_LATITUDE, "LATITUDE"}, {CH_LATITUDE, "纬度"},
    {CH_LONGITUDE, "LON"}, {CH_LONGITUDE, "LONG"}, {CH_LONGITUDE, "LONGITUDE"},
        {CH_LONGITUDE, "经度"},
    {CH_GPS_X, "GPS_X"}, {CH_GPS_X, "GPSX"}, {CH_GPS_X, "X坐标"},
        {CH_GPS_X, "横坐标"},
    {CH_GPS_Y, "GPS_Y"}, {CH_GPS_Y, "GPSY"}, {CH_GPS_Y, "Y坐标"},
        {CH_GPS_Y, "纵坐标"},
    {CH_GPS_Z, "GPS_Z"}, {CH_GPS_Z, "GPSZ"}, {CH_GPS_Z, "Z坐标"},
        {CH_GPS_Z, "高程"}, {CH_GPS_Z, "海拔"},
    {CH_FIELD, "FIELD"}, {CH_FIELD, "T"}, {CH_FIELD, "总场"}, {CH_FIELD, "总场强度"},
        {CH_FIELD, "场值"}, {CH_FIELD, "测量值"}, {CH_FIELD, "磁场值"},
    {CH_CORRD, "CORRD"}, {CH_CORRD, "ΔT"}, {CH_CORRD, "日变后"},
        {CH_CORRD, "DELTAT"},
    {CH_ERR, "ERR"}, {CH_ERR, "ERROR"}, {CH_ERR, "误差"},
    {CH_A, "A"}, {CH_A, "AMP"}, {CH_A, "振幅"},
    {CH_D, "D"}, {CH_D, "DECAY"}, {CH_D, "衰减"},
    {CH_GRAD, "GRAD"}, {CH_GRAD, "GRADIENT"}, {CH_GRAD, "梯度"}, {CH_GRAD, "梯度值"},
    {CH_NOTE, "NOTE"}, {CH_NOTE, "N"},
    {CH_MSEC, "MSEC"}, {CH_MSEC, "毫秒"},
};
// clang-format on

// The code page 936 text as UTF-8; false when iconv rejects it.
bool gbk_to_utf8(std::string_view in, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string src(in);
  out.assign(in.size() * 4 + 4, '\0');
  char* ip = src.data();
  std::size_t il = src.size();
  char* op = out.data();
  std::size_t ol = out.size();
  const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || il != 0) return false;
  out.resize(out.size() - ol);
  return true;
}

// ---- Reading: values --------------------------------------------------------------------------

// Reads one number or integer from a word with the free-form rules; plain decimal words take
// a quick path with the same result.
template <typename T>
bool read_value(std::string_view word, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    if (read_plain_real(word, out)) return true;
  }
  if (!word.empty() && word[0] != '+') {
    T v{};
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec == std::errc() && ptr == word.data() + word.size()) {
      if constexpr (std::is_floating_point_v<T>) {
        if (std::isfinite(v)) {
          out = v;
          return true;
        }
      } else {
        out = v;
        return true;
      }
    }
  }
  T v = out;
  if (!read_free(word, {&v}).ok()) return false;
  out = v;
  return true;
}

ST_TRX_RECORD default_row() {
  ST_TRX_RECORD r;
  r.flags = 0;
  r.M = 'S';
  r.Date = ST_TIME{2000, 1, 1};
  r.Time = ST_TIME{1, 0, 0};
  r.A = 9;
  r.Field = 50000.0;
  r.Grad = 1.0;
  r.Err = 1.0F;
  r.D = 1.0F;
  r.Note = 1;
  return r;
}

// Time word: "hh:mm:ss", optionally ".fraction" when the last point stands at the ninth
// character or later. The fraction is a decimal fraction of a second, its first three digits
// giving the milliseconds ('.5' 500, '.05' 50, '.007' 7). Parts that do not read keep the
// row's values.
void apply_time(std::string_view w, ST_TRX_RECORD& r) {
  const std::size_t dot = w.rfind('.');
  std::string_view body = w;
  if (dot != std::string_view::npos && dot >= 8) {
    if (const auto ms = fraction_to_milliseconds(w.substr(dot + 1))) {
      r.mSec = *ms;
      r.flags = 1;
    }
    body = w.substr(0, dot);
  }
  const std::size_t c1 = body.find(':');
  const std::size_t c2 = body.rfind(':');
  if (c1 == std::string_view::npos || c1 == 0 || c1 == c2) return;
  std::int16_t part = 0;
  if (read_value(body.substr(0, c1), part)) r.Time.hour() = part;
  if (read_value(body.substr(c1 + 1, c2 - c1 - 1), part)) r.Time.minute() = part;
  if (read_value(body.substr(c2 + 1), part)) r.Time.second() = part;
}

// "dd.mm.yyyy" with digits where the date format reads them: read directly, with the result
// the format's fixed columns give.
bool plain_date(std::string_view w, std::int32_t dmy[3]) {
  if (w.size() != 10) return false;
  auto digits = [&](std::size_t from, std::size_t n, std::int32_t& out) {
    out = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (w[i] < '0' || w[i] > '9') return false;
      out = out * 10 + (w[i] - '0');
    }
    return true;
  };
  return digits(0, 2, dmy[0]) && digits(3, 2, dmy[1]) && digits(6, 4, dmy[2]);
}

std::string_view trim_trailing(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct RowReader {
  const Format& date_format = compiled_format("(i2,1x,i2,1x,i4)");
  const std::array<std::string_view, NOTE_COUNT> notes = [] {
    std::array<std::string_view, NOTE_COUNT> t{};
    for (int i = 0; i < NOTE_COUNT; ++i) t[static_cast<std::size_t>(i)] = note_code(i + 1);
    return t;
  }();
  std::string reason;  // set when a value fails

  // Applies one word to the row; false (with reason) when a mandatory value fails.
  bool apply(TRX_CHANNEL code, std::string_view w, ST_TRX_RECORD& r) {
    if (w.empty()) return true;  // an empty value keeps the row default
    auto fail = [&](std::string_view column) {
      reason = std::string(column) + " value " + quote_excerpt(w) + " cannot be read";
      return false;
    };
    switch (code) {
      case CH_M: {
        const char c = w[0];
        r.M = (c == 'S' || c == 'A' || c == 'G' || c == 'Z') ? c : 'S';
        return true;
      }
      case CH_DATE: {
        std::int32_t dmy[3] = {};
        if (!plain_date(w, dmy) && !date_format.read(w, dmy).ok()) return fail("Date");
        r.Date = ST_TIME{static_cast<std::int16_t>(dmy[2]), static_cast<std::int16_t>(dmy[1]),
                         static_cast<std::int16_t>(dmy[0])};
        return true;
      }
      case CH_TIME:
        apply_time(w, r);
        return true;
      case CH_LINE:
        return read_value(w, r.Line) || fail("Line");
      case CH_POS:
        return read_value(w, r.Pos) || fail("Pos");
      case CH_LATITUDE:
        return read_value(w, r.Latitude) || fail("Latitude");
      case CH_LONGITUDE:
        return read_value(w, r.Longitude) || fail("Longitude");
      case CH_GPS_X:
        return read_value(w, r.GPS_X) || fail("GPS_X");
      case CH_GPS_Y:
        return read_value(w, r.GPS_Y) || fail("GPS_Y");
      case CH_GPS_Z:
        return read_value(w, r.GPS_Z) || fail("GPS_Z");
      case CH_FIELD:
        return read_value(w, r.Field) || fail("Field");
      case CH_CORRD:
        return read_value(w, r.CorrD) || fail("CorrD");
      case CH_ERR:
        return read_value(w, r.Err) || fail("Err");
      case CH_A:
        return read_value(w, r.A) || fail("A");
      case CH_D:
        return read_value(w, r.D) || fail("D");
      case CH_GRAD:  // the ten '-' of a non-gradient row keep the default
        if (w.find_first_not_of('-') != std::string_view::npos) (void)read_value(w, r.Grad);
        return true;
      case CH_NOTE: {
        const std::string_view code_text = trim_trailing(w);
        for (std::size_t i = 0; i < notes.size(); ++i) {
          // The first byte rules out most codes without a call to compare.
          if (!code_text.empty() && notes[i][0] == code_text[0] && notes[i] == code_text) {
            r.Note = static_cast<std::int16_t>(i + 1);
            break;
          }
        }
        return true;
      }
      case CH_MSEC:
        (void)read_value(w, r.mSec);
        r.flags = 1;
        return true;
      case CH_NONE:
        break;
    }
    return true;  // a word under no column is skipped
  }
};

// Longest first line (and blank lines before it) a text data file may have, in bytes.
constexpr std::size_t max_header_line = std::size_t{1} << 20;
// A header names each column once; a repeat count ("1000000*Field") that asks for more columns
// than any record holds is a damaged line, refused before a million columns are made.
constexpr std::size_t max_header_words = 4096;

// Reads the rows from the lines and hands each to take(row), which returns false when memory
// runs out. any_msec tells whether some row has a non-zero mSec (when none has, the caller
// clears every row's flags). Returns the number of rows through count.
template <typename Lines, typename Take>
Status parse_rows(Lines& walker, const std::string& file, Take&& take, bool& any_msec,
                  std::size_t& count) {
  any_msec = false;
  count = 0;
  std::string_view header;
  // A header line is a few hundred bytes; a file whose first line runs on for a megabyte is
  // refused without holding the rest of it. Data lines are not cut.
  walker.set_limit(max_header_line);
  if (!walker.next_nonblank(header)) {
    if (walker.too_long())
      return Status::failure("not a data file: its first non-blank line is longer than " +
                                 std::to_string(max_header_line) + " bytes",
                             file, walker.number + 1);
    if (walker.failed()) return Status::failure("the file cannot be read", file);
    // A transfer dump of an instrument without lines holds its blank first line alone.
    return Status::failure(
        walker.number > 0 ? "the file holds blank lines only" : "the file is empty", file);
  }
  walker.set_limit(unlimited_line);
  const std::int64_t header_line = walker.number;

  std::vector<std::string> words;
  std::vector<std::string_view> views;
  Status st = split_words(header, max_header_words + 1, words, views);
  if (!st.ok())
    return Status::failure("the header line cannot be split into words: " + st.reason, file,
                           header_line);
  if (views.size() > max_header_words)
    return Status::failure("not a data file: its first non-blank line holds more than " +
                               std::to_string(max_header_words) + " column names",
                           file, header_line);
  if (views.size() < 2 || views[0] != "M" || views[1] != "Date") {
    return Status::failure(
        "not a data file: its first non-blank line does not start with \"M Date\"", file,
        header_line);
  }
  std::vector<TRX_CHANNEL> codes;
  codes.reserve(views.size());
  for (const std::string_view w : views) codes.push_back(text_column_code(w));

  RowReader reader;
  const ST_TRX_RECORD defaults = default_row();
  std::string_view line;
  while (walker.next_nonblank(line)) {
    st = split_words(line, codes.size(), words, views);
    if (!st.ok())
      return Status::failure("the line cannot be split into words: " + st.reason, file,
                             walker.number);
    // A line of separators alone ("," or "/") holds no value: skipped like a blank line
    // rather than read as a reading made of defaults.
    if (std::all_of(views.begin(), views.end(), [](std::string_view w) { return w.empty(); }))
      continue;
    ST_TRX_RECORD r = defaults;
    for (std::size_t k = 0; k < views.size(); ++k) {
      if (!reader.apply(codes[k], views[k], r))
        return Status::failure(reader.reason, file, walker.number);
    }
    r.A = std::clamp(r.A, 0, 9);
    if (r.D > 9.9F) r.D = 9.9F;
    if (r.Err > 99.99F) r.Err = 99.99F;
    any_msec = any_msec || r.mSec != 0;
    if (!take(r))
      return Status::failure("not enough memory to add the readings", file, walker.number);
    ++count;
  }
  if (walker.failed()) return Status::failure("the file cannot be read to its end", file);
  if (count == 0)
    return Status::failure("the file holds no readings after its header line", file, header_line);
  return Status::success();
}

}  // namespace

TRX_CHANNEL text_column_code(std::string_view word) {
  word = word.substr(0, 12);
  std::string text;
  const bool ascii = std::all_of(word.begin(), word.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    text.assign(word);
  } else if (!gbk_to_utf8(word, text)) {
    return CH_NONE;
  }
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::string_view name = trim_trailing(text);
  for (const Keyword& k : keywords) {
    if (k.name == name) return k.code;
  }
  return CH_NONE;
}

std::string text_file_header(const TextFileOptions& options) {
  std::string h = "M       Date     Time";
  h += options.msec_column ? " mSec" : "     ";
  h += "  Line    Pos     Latitude    Longitude        GPS_X        GPS_Y    GPS_Z      Field   ";
  if (options.corrd_column) h += "  CorrD   ";
  h += "Err A   D       Grad Note";
  return h;
}

void append_text_record(std::string& out, const ST_TRX_RECORD& record,
                        const TextFileOptions& options) {
  RecordWriter(options).write(out, record);
}

void write_text_records(std::string& out, const T_TRXDATA::LineList& list,
                        const std::vector<bool>& flags, const TextFileOptions& options) {
  const RecordWriter writer(options);
  write_records(out, list, flags, writer, [] { return true; });
}

Status write_text_file(const std::string& file_name, const T_TRXDATA& data,
                       const SaveSelection& selection, const TextFileOptions& options,
                       const SaveGoOn& go_on) {
  try {
    AtomicFile file(file_name);
    if (!file.status().ok()) return file.status();
    const RecordWriter writer(options);
    std::string out = text_file_header(options);
    out += "\r\n";
    bool stopped = false;
    auto flush = [&] {
      stopped = stopped || (go_on && !go_on());
      const bool ok = !stopped && file.write(out);
      out.clear();
      return ok;
    };
    if (selection.survey)
      write_records(out, data.survey_lines(), selection.survey_lines, writer, flush);
    if (selection.base) write_records(out, data.base_lines(), selection.base_lines, writer, flush);
    if (!flush()) return stopped ? save_cancelled(file_name) : file.status();
    return file.commit();
  } catch (const std::bad_alloc&) {
    return Status::failure("not enough memory to write the file", file_name);
  }
}

Status parse_text_data(std::string_view bytes, const std::string& file_name,
                       std::vector<ST_TRX_RECORD>& rows) {
  rows.clear();
  Status st;
  try {
    LineWalker counter{bytes};
    rows.reserve(count_nonblank(counter));  // one more than the rows: the header
    LineWalker walker{bytes};
    bool any_msec = false;
    std::size_t count = 0;
    st = parse_rows(
        walker, file_name,
        [&](const ST_TRX_RECORD& r) {
          rows.push_back(r);
          return true;
        },
        any_msec, count);
    if (st.ok() && !any_msec) {
      for (ST_TRX_RECORD& r : rows) r.flags = 0;
    }
  } catch (const std::bad_alloc&) {
    st = Status::failure("not enough memory to read the file", file_name);
  }
  if (!st.ok()) {
    rows.clear();
    rows.shrink_to_fit();
  }
  return st;
}

Status TextDataFileReader::read(const std::string& file_name, T_TRXDATA& data,
                                std::int64_t* added) const {
  if (added != nullptr) *added = 0;
  const InputFile input(file_name);
  if (!input.is_open()) return Status::failure(input.reason(), file_name);
  std::FILE* f = input.get();
  // The rows go to the model in batches through a small reused buffer, so neither the file
  // nor all its rows are ever held at once; a failure takes back what was added.
  Status st;
  std::size_t count = 0;
  std::optional<ModelCheckpoint> mark;
  try {
    mark.emplace(data);
    std::vector<ST_TRX_RECORD> batch;
    constexpr std::size_t batch_size = 32768;
    batch.reserve(batch_size);
    auto flush = [&] {
      const bool ok = data.add_records(batch);
      batch.clear();
      return ok;
    };
    FileLines lines(f);
    bool any_msec = false;
    st = parse_rows(
        lines, file_name,
        [&](const ST_TRX_RECORD& r) {
          batch.push_back(r);
          return batch.size() < batch_size || flush();
        },
        any_msec, count);
    if (st.ok() && !flush())
      st = Status::failure("not enough memory to add the readings", file_name);
    if (!st.ok()) {
      mark->restore(data);
    } else if (!any_msec) {
      mark->for_each_added(data, [](ST_TRX_RECORD& r) { r.flags = 0; });
    }
  } catch (const std::bad_alloc&) {
    if (mark) mark->restore(data);
    st = Status::failure("not enough memory to read the file", file_name);
  }
  if (st.ok() && added != nullptr) *added = static_cast<std::int64_t>(count);
  return st;
}

Status read_text_file(const std::string& file_name, T_TRXDATA& data, std::int64_t* added) {
  return TextDataFileReader().read(file_name, data, added);
}

}  // namespace trx

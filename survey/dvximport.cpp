// *.fpc files: header keywords, free-form samples, the mean, and the import run.
#include "survey/dvximport.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <new>

#include "frame/freeform.hpp"
#include "frame/util.hpp"
#include "survey/bytesource.hpp"

namespace trx {
namespace {

constexpr std::uint64_t kMaxFileBytes = std::uint64_t{64} << 20;

// The text split into lines (LF, CR LF or a lone CR end a line).
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return lines;
}

// Position of word in line without regard to ASCII case, or npos.
std::size_t find_nocase(std::string_view line, std::string_view word, std::size_t from = 0) {
  const auto it =
      std::search(line.begin() + static_cast<std::ptrdiff_t>(std::min(from, line.size())),
                  line.end(), word.begin(), word.end(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                  });
  return it == line.end() ? std::string_view::npos : static_cast<std::size_t>(it - line.begin());
}

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\f\v") == std::string_view::npos;
}

// The lines from first on, joined with LF, for the free-form reader.
std::string join_from(const std::vector<std::string_view>& lines, std::size_t first) {
  std::string out;
  for (std::size_t i = first; i < lines.size(); ++i) {
    out += lines[i];
    out += '\n';
  }
  return out;
}

}  // namespace

Status FpcReader::mean_value(std::string_view text, const std::string& file_name, double& mean) {
  const std::vector<std::string_view> lines = split_lines(text);
  std::size_t i = 0;
  std::size_t at = std::string_view::npos;
  for (; i < lines.size(); ++i) {
    if ((at = find_nocase(lines[i], "Components:")) != std::string_view::npos) break;
  }
  if (i == lines.size()) return Status::failure("has no \"Components:\" line", file_name);
  const bool rectangular = find_nocase(lines[i], "Rectangular", at) != std::string_view::npos;
  for (++i; i < lines.size(); ++i) {
    if (find_nocase(lines[i], "Sample") != std::string_view::npos) break;
  }
  if (i == lines.size()) return Status::failure("has no \"Sample\" header line", file_name);
  const std::size_t first = i + 1;  // 0-based index of the first line after the header
  const std::string samples = join_from(lines, first);
  FreeFormFile reader(samples, file_name);
  // One read of four numbers per non-blank line after the header: a short sample takes the
  // missing numbers from the next line, so the last read then meets the end of the file.
  const auto n = std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end(),
                               [](std::string_view l) { return !is_blank(l); });
  double sum = 0;
  std::int64_t count = 0;
  std::int64_t short_start = 0;  // 1-based line of the first sample spread over lines
  for (; count < n; ++count) {
    std::size_t start = first + static_cast<std::size_t>(reader.line());
    while (start < lines.size() && is_blank(lines[start])) ++start;
    const auto start_line = static_cast<std::int64_t>(start) + 1;
    double number = 0, c1 = 0, c2 = 0, c3 = 0;
    const Status st = start < lines.size() ? reader.read({&number, &c1, &c2, &c3})
                                           : Status::failure("end of file");
    // The free-form reader's failures at the end of the text: no line left, or too few values.
    const bool ran_out =
        start >= lines.size() || st.reason == "end of file" || st.reason.rfind("expected ", 0) == 0;
    if (!st.ok() && ran_out) {
      // Named by the line of the first sample that ran on into the next line, where the
      // numbers began to shift.
      return Status::failure(
          "a sample line holds fewer than four numbers, so the samples run "
          "past the end of the file",
          file_name, short_start > 0 ? short_start : start_line);
    }
    const std::int64_t line = static_cast<std::int64_t>(first) + reader.line();
    if (short_start == 0 && line > start_line) short_start = start_line;
    if (!st.ok())
      return Status::failure("sample " + std::to_string(count + 1) + ": " + st.reason, file_name,
                             line);
    const double v = rectangular ? std::sqrt(c1 * c1 + c2 * c2 + c3 * c3) : c1;
    if (!std::isfinite(number) || !std::isfinite(v))
      return Status::failure("sample " + std::to_string(count + 1) + " is not a finite number",
                             file_name, line);
    sum += v;
  }
  if (count == 0) return Status::failure("holds no sample after its \"Sample\" line", file_name);
  mean = sum / static_cast<double>(count);
  return Status::success();
}

std::vector<std::string> list_fpc_files(const std::string& folder) {
  std::vector<std::string> names;
  for_each_file(
      "*.fpc",
      [&](std::string_view name, int) {
        names.emplace_back(name);
        return true;
      },
      folder);
  return names;
}

bool parse_dvx_line_number(std::string_view text, std::int32_t& line) {
  // Only a whole number is a line number: the free-form forms an empty first value (",7", which
  // would leave 0) or a repeat count ("3*7", read as 7) would put the readings on a line the
  // user never named.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  if (text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < -dvx_line_limit || value > dvx_line_limit) return false;
  line = value;
  return true;
}

bool file_local_time(const std::string& path, ST_TIME& date, ST_TIME& time) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return false;
  const auto system = std::chrono::file_clock::to_sys(written);
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return false;
  date = ST_TIME{static_cast<std::int16_t>(local.tm_year + 1900),
                 static_cast<std::int16_t>(local.tm_mon + 1),
                 static_cast<std::int16_t>(local.tm_mday)};
  time = ST_TIME{static_cast<std::int16_t>(local.tm_hour), static_cast<std::int16_t>(local.tm_min),
                 static_cast<std::int16_t>(local.tm_sec)};
  return true;
}

Status DvxImport::read(const std::string& folder, const std::vector<std::string>& file_names,
                       std::int32_t line, std::vector<ST_TRX_RECORD>& readings,
                       DvxImportResult& result, const Progress& progress) {
  result = DvxImportResult{};
  readings.clear();
  std::string text;
  try {
    readings.reserve(file_names.size());
    for (const std::string& name : file_names) {
      ++result.listed;
      const std::string path = (std::filesystem::path(folder) / name).string();
      double mean = 0;
      ST_TRX_RECORD r;
      Status st = read_whole_file(path, kMaxFileBytes, text);
      if (st.ok()) st = FpcReader::mean_value(text, path, mean);
      if (st.ok() && !file_local_time(path, r.Date, r.Time))
        st = Status::failure("its time of last change cannot be read", path);
      if (st.ok()) {
        r.M = 'S';
        r.Line = line;
        r.Pos = ++result.imported;
        r.Field = mean;
        readings.push_back(r);
      } else {
        result.errors.push_back(std::move(st));
      }
      if (progress && !progress(result)) {
        readings = {};
        result.stopped = true;
        return Status::success();
      }
    }
  } catch (const std::bad_alloc&) {
    readings = {};
    return Status::failure("not enough memory to import the files");
  }
  return Status::success();
}

Status DvxImport::add(std::int32_t line, const std::vector<ST_TRX_RECORD>& readings,
                      T_TRXDATA& data, DvxImportResult& result) {
  if (!data.add_survey_line(line, readings)) {
    result.imported = 0;
    return Status::failure("not enough memory to add the readings");
  }
  return Status::success();
}

Status DvxImport::run(const std::string& folder, const std::vector<std::string>& file_names,
                      std::int32_t line, T_TRXDATA& data, DvxImportResult& result,
                      const Progress& progress) {
  std::vector<ST_TRX_RECORD> readings;
  const Status read_files = read(folder, file_names, line, readings, result, progress);
  if (!read_files.ok() || result.stopped) return read_files;
  return add(line, readings, data, result);
}

}  // namespace trx

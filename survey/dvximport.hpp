// The *.fpc text files of the DVX instrument and their import: each file is a series of samples
// of one measurement and becomes one survey reading whose Field is the mean sample value.
//
// File layout as read: any leading lines; the first line holding "Components:" (any case) says
// whether samples are rectangular components ("Rectangular" at or after it on that line); any
// header lines; the first later line holding "Sample" (any case, also inside a word); then the
// samples: one per non-blank line after the header, read free-form as four numbers each
// (number, c1, c2, c3), going on over later lines when one holds fewer, so a short sample line
// makes the last read meet the end of the file, and the file an error. The value of a sample is
// sqrt(c1^2 + c2^2 + c3^2) for rectangular components, else c1.
//
// Plain C++ without Qt. FpcReader is a pure function of the bytes; DvxImport reads files (on
// any thread) and adds to the model (on the model's thread). Failure: a Status naming the
// file, the physical line where there is one, and why.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"
#include "survey/trxdata.hpp"
#include "survey/typedef.hpp"

namespace trx {

class FpcReader final {
public:
  // The mean sample value (sum / count in double) of a file's text. Line ends LF, CR LF or a
  // lone CR. Fails when the components or sample header line is missing, when no sample
  // follows, when a sample value does not read as a finite number, or when the file ends
  // inside a sample. Blank lines anywhere are passed over.
  static Status mean_value(std::string_view text, const std::string& file_name, double& mean);
};

// Names of the regular files matching "*.fpc" (any case) in the folder, in name order.
std::vector<std::string> list_fpc_files(const std::string& folder);

// The receiving line number of a text: a whole number in -dvx_line_limit..dvx_line_limit,
// blanks around it allowed; anything else (",7", "3*7", "7.5", "") is no line number.
inline constexpr std::int32_t dvx_line_limit = 99999;
bool parse_dvx_line_number(std::string_view text, std::int32_t& line);

// What a run did: files read, files listed, and why each failed file failed.
struct DvxImportResult final {
  std::int32_t imported = 0;
  std::int32_t listed = 0;
  std::vector<Status> errors;
  bool stopped = false;  // the progress asked to stop: no readings, nothing added
  std::int32_t error_count() const noexcept { return listed - imported; }
};

class DvxImport final {
public:
  // Called after each file with the result so far; returns false to stop the run.
  using Progress = std::function<bool(const DvxImportResult&)>;

  // Reads the named files of the folder in order into readings: each good one gives a reading
  // 'S' of the line, Pos 1, 2, ... in order of the good files, Field the mean, Date and Time
  // the file's last write in local time, flags 0. A stop asked by the progress leaves readings
  // empty and result.stopped; fails only when memory runs out (readings empty).
  static Status read(const std::string& folder, const std::vector<std::string>& file_names,
                     std::int32_t line, std::vector<ST_TRX_RECORD>& readings,
                     DvxImportResult& result, const Progress& progress = {});
  // Hands the readings to the model in one add_survey_line; fails only when that runs out of
  // memory (nothing added, result.imported 0).
  static Status add(std::int32_t line, const std::vector<ST_TRX_RECORD>& readings, T_TRXDATA& data,
                    DvxImportResult& result);
  // read(), then add() unless it was stopped.
  static Status run(const std::string& folder, const std::vector<std::string>& file_names,
                    std::int32_t line, T_TRXDATA& data, DvxImportResult& result,
                    const Progress& progress = {});
};

// Local date and time of a file's last write; false when it cannot be read.
bool file_local_time(const std::string& path, ST_TIME& date, ST_TIME& time);

}  // namespace trx

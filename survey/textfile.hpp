// The native text data file (*.trx, and *.RHM read alike): one header line naming the columns,
// then one line per reading. The writer produces a fixed column layout; the reader takes the
// columns in any order under English or Chinese (code page 936) names.
//
// Layout as written, lines ended by CR LF (LF or a lone CR is read too; blank lines and lines
// of separators alone are skipped; line scanning in survey/linescan.hpp):
//   M       Date     Time mSec  Line    Pos     Latitude ... Field     CorrD   Err A   D       Grad Note
//   S 07.03.2019 10:15:02 000     10      0   46.2150000 ...
// Every value is written so that it reads back: a number too wide for its column is written
// in full (the column widens), date and time parts are clamped to their digits, NaN and
// infinities are written "NaN", "Inf", "-Inf".
//
// Thread rule: plain functions; the data model belongs to the calling thread.
// Failure: a Status (reason, file, line). A file that fails adds nothing to the model; a save
// that fails leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"
#include "survey/datafile.hpp"
#include "survey/trxdata.hpp"

namespace trx {

// Columns of the text file a save may add.
struct TextFileOptions {
  bool corrd_column = false;  // write the diurnally corrected field column "CorrD"
  bool msec_column = false;   // milliseconds in a column of their own ("hh:mm:ss mmm")
                              // instead of after the time ("hh:mm:ss.mmm")
};

// The header line (without its line end) for the options.
std::string text_file_header(const TextFileOptions& options);

// Appends the record line of one reading (without its line end).
void append_text_record(std::string& out, const ST_TRX_RECORD& record,
                        const TextFileOptions& options);

// Appends, for each line of the list whose flag is set (flags by position, a missing flag
// counts as not set) and which holds records, one record line per record, each ended by CR LF.
void write_text_records(std::string& out, const T_TRXDATA::LineList& list,
                        const std::vector<bool>& flags, const TextFileOptions& options);

// Creates or replaces the file with the header and the records of the selected lines (survey
// list first), atomically; go_on may stop it part way.
Status write_text_file(const std::string& file_name, const T_TRXDATA& data,
                       const SaveSelection& selection, const TextFileOptions& options,
                       const SaveGoOn& go_on = {});

// Parses the bytes of a text data file into its rows (cleared first; left empty on failure).
// Any number of data lines of any length is read: the writer saves surveys of any size and
// widens a column for a wide value, so a line cap or a cut line would lose readings it wrote.
// file_name only labels failures. Rejected: a first non-blank line longer than 1 MiB or whose
// first two words are not exactly "M" and "Date", no data line after the header, a line that
// does not split into words, a Date, Line, Pos, Latitude, Longitude, GPS_X, GPS_Y, GPS_Z,
// Field, CorrD, Err, A or D value that does not read (the reason quotes at most 40 bytes of it).
Status parse_text_data(std::string_view bytes, const std::string& file_name,
                       std::vector<ST_TRX_RECORD>& rows);

// Reads a text data file into the model through add_records; all or nothing. added (optional)
// receives the number of readings added.
Status read_text_file(const std::string& file_name, T_TRXDATA& data, std::int64_t* added = nullptr);

// The text data file reader behind the common interface.
class TextDataFileReader final : public DataFileReader {
public:
  Status read(const std::string& file_name, T_TRXDATA& data, std::int64_t* added) const override;
};

// Column code of a header word (CH_NONE when it names no column; see TRX_CHANNEL). The word is taken as
// code page 936 text, cut to 12 bytes, converted to UTF-8, upper-cased in ASCII only and
// compared without trailing blanks with the English and Chinese names of each column.
TRX_CHANNEL text_column_code(std::string_view word);

}  // namespace trx

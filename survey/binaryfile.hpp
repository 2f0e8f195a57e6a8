// The native binary data file (*.trxb): whole lines of the data model stored as the 112-byte
// images of their records, so a survey reads back exactly.
//
// Layout (little-endian, texts without terminator):
//   "<TRXBIN>", int16 version (1 written, anything below 2 read), int32 survey line count,
//   int32 base line count, int32 survey record total, int32 base record total (totals are not
//   used when reading), extension blocks (int16 type, int32 length, length bytes) ended by a
//   block of type 0 and length 0, then "[S-DATA]" and the survey lines when there are any,
//   "[A-DATA]" and the base lines when there are any, and "</TRXBIN>".
//   A line: int32 number, int16 kind, int32 record count, int16 year, month, day, then the
//   record images (padding bytes as held).
//
// Thread rule: plain functions and stateless readers; the model belongs to the calling thread.
// Failure: a Status naming the file and why. Every length and count read is checked against
// the bytes left before anything is allocated or skipped; a damaged file adds nothing; a
// failed save leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/status.hpp"
#include "survey/bytesource.hpp"
#include "survey/datafile.hpp"
#include "survey/trxdata.hpp"
#include "survey/typedef.hpp"

namespace trx {

// Bytes of one stored record and of a stored line's head.
inline constexpr std::size_t RECORD_IMAGE_SIZE = 112;
inline constexpr std::size_t LINE_HEAD_SIZE = 16;

// Appends the stored form of a line: head, then its records (count from the line).
void write_line(const ST_TRX_LINE& line, std::string& out);

// Reads a stored line into line: number, kind, date and a new record array read in one piece.
// A negative count or one whose records exceed the bytes left fails before allocating; on
// failure line is unchanged.
Status read_line(ST_TRX_LINE& line, ByteSource& in);

// Parses a binary data file into its lines in file order (cleared first; left empty on
// failure). file_name only labels failures.
Status parse_binary_data(ByteSource& in, const std::string& file_name,
                         std::vector<StoredLine>& lines);

// Creates or replaces the file with the selected lines, atomically; go_on may stop it part way
// (between lines: one line is written whole).
Status write_binary_file(const std::string& file_name, const T_TRXDATA& data,
                         const SaveSelection& selection, const SaveGoOn& go_on = {});

// The binary data file reader behind the common interface.
class BinaryDataFileReader final : public DataFileReader {
public:
  Status read(const std::string& file_name, T_TRXDATA& data, std::int64_t* added) const override;
};

}  // namespace trx

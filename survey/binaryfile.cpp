// Native binary data file: little-endian header, extension blocks, line sections.
#include "survey/binaryfile.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "frame/atomic_save.hpp"

namespace trx {
namespace {

// Marks compared byte for byte with the stored bytes; the section marks are 8 bytes each.
constexpr std::string_view magic = "<TRXBIN>";
constexpr std::string_view survey_mark = "[S-DATA]";
constexpr std::string_view base_mark = "[A-DATA]";
constexpr std::string_view end_mark = "</TRXBIN>";
// The reader refuses versions from 2 up, so files written with this value read back.
constexpr std::int16_t written_version = 1;

constexpr bool little_endian_host = std::endian::native == std::endian::little;

// Offsets and sizes of the multi-byte fields of a record image, for big-endian hosts.
struct FieldSpan {
  std::uint8_t offset;
  std::uint8_t size;
};
// Byte offset and width of each multi-byte field within a RECORD_IMAGE_SIZE image. Bytes outside
// these spans are copied unchanged.
constexpr FieldSpan record_fields[] = {
    {0, 2},  {4, 2},  {6, 2},  {8, 2},   {10, 2},  {12, 2},  {14, 2}, {16, 4},
    {20, 4}, {24, 8}, {32, 8}, {40, 8},  {48, 8},  {56, 8},  {64, 4}, {72, 8},
    {80, 8}, {88, 8}, {96, 4}, {100, 4}, {104, 2}, {106, 2},
};

// Turns record images between the stored little-endian order and the host's order, in place:
// nothing to do on a little-endian host, else each multi-byte field is reversed.
void swap_record_images(unsigned char* bytes, std::size_t count) {
  // The loop is still compiled on little-endian hosts but is never run there.
  if constexpr (little_endian_host) return;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char* rec = bytes + i * RECORD_IMAGE_SIZE;
    for (const FieldSpan f : record_fields) std::reverse(rec + f.offset, rec + f.offset + f.size);
  }
}

// Caps a header total at the largest int32. For example, 3,000,000,000 records are stored as
// 2147483647. The totals are never negative here.
std::int32_t saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(v, std::numeric_limits<std::int32_t>::max()));
}

// The header is the magic, an int16 version, two int32 line counts and two int32 totals. Then come
// blocks of an int16 type and an int32 length, ended by the pair 0, 0.
Status parse_lines(ByteSource& in, const std::string& file, std::vector<StoredLine>& lines) {
  char head[8];
  std::int16_t version = 0;
  if (!in.read(head, sizeof head) || std::string_view(head, sizeof head) != magic) {
    return Status::failure("not a binary data file (no \"<TRXBIN>\" at its start)", file);
  }
  if (!get_le(in, version)) return Status::failure("the file ends inside its header", file);
  if (version >= 2) {
    return Status::failure("the file has format version " + std::to_string(version) +
                               ", which this program cannot read",
                           file);
  }
  std::int32_t counts[2] = {};
  std::int32_t totals[2] = {};
  if (!get_le(in, counts[0]) || !get_le(in, counts[1]) || !get_le(in, totals[0]) ||
      !get_le(in, totals[1])) {
    return Status::failure("the file ends inside its header", file);
  }
  if (counts[0] < 0 || counts[1] < 0)
    return Status::failure("the header holds a negative line count", file);

  for (;;) {
    std::int16_t type = 0;
    std::int32_t length = 0;
    if (!get_le(in, type) || !get_le(in, length)) {
      return Status::failure("the file ends inside its header blocks", file);
    }
    // The pair 0, 0 written by write_binary_file ends the blocks.
    if (type == 0 && length == 0) break;
    if (length < 0) {
      return Status::failure(
          "header block of type " + std::to_string(type) + " has a negative length", file);
    }
    // The length is checked against the bytes left before skipping, so a huge length is refused
    // rather than skipped past the end.
    if (static_cast<std::uint64_t>(length) > in.remaining() ||
        !in.skip(static_cast<std::uint64_t>(length))) {
      return Status::failure(
          "header block of type " + std::to_string(type) + " runs past the end of the file", file);
    }
  }

  // The sections follow; the end mark (or the end of the file) ends them. A section that the
  // header counts lines for but the file lacks, or bytes that are neither a section nor the
  // end mark, show a file cut short or damaged: it is refused rather than read in part.
  bool seen[2] = {false, false};
  for (;;) {
    char mark[8];
    // Fewer than 8 bytes left ends the sections, as at the end of the file. The check below then
    // decides whether a counted section is missing.
    if (in.remaining() < sizeof mark || !in.read(mark, sizeof mark)) break;
    const std::string_view m(mark, sizeof mark);
    const bool base = m == base_mark;
    if (!base && m != survey_mark) {
      // Only the first 8 bytes of the 9-byte end mark are compared; whatever follows them is not
      // read.
      if (m != end_mark.substr(0, sizeof mark)) {
        return Status::failure("the file holds bytes that are neither a section nor its end mark",
                               file);
      }
      break;
    }
    seen[base ? 1 : 0] = true;
    const std::int32_t n = counts[base ? 1 : 0];
    const char* section = base ? "base-station" : "survey";
    // Each line needs at least its head, so a count that cannot fit in the bytes left is refused
    // before anything is read. A non-negative int32 times the head size cannot overflow 64 bits.
    if (static_cast<std::uint64_t>(n) * LINE_HEAD_SIZE > in.remaining()) {
      return Status::failure(
          std::string("the file ends before its ") + std::to_string(n) + " " + section + " lines",
          file);
    }
    for (std::int32_t i = 0; i < n; ++i) {
      StoredLine stored;
      stored.base = base;
      Status st = read_line(stored.line, in);
      if (!st.ok()) {
        return Status::failure(std::string(section) + " line " + std::to_string(i + 1) + " of " +
                                   std::to_string(n) + ": " + st.reason,
                               file);
      }
      // A line of no readings adds nothing to the model; keeping it would cost memory out of
      // all proportion to its 16 bytes in the file.
      if (stored.line.record_count() > 0) lines.push_back(std::move(stored));
    }
  }
  // A section counted as zero lines may be absent. For example, counts {3, 0} with only a survey
  // section pass.
  for (const int k : {0, 1}) {
    if (counts[k] > 0 && !seen[k]) {
      return Status::failure("the file ends before its " + std::to_string(counts[k]) +
                                 (k == 1 ? " base-station" : " survey") + " lines",
                             file);
    }
  }
  return Status::success();
}

}  // namespace

// Writes the line number, kind, record count and date as the head, then appends the records'
// memory as is. The byte swap works on the appended copy, so line.records keeps host order.
void write_line(const ST_TRX_LINE& line, std::string& out) {
  const std::int32_t count = line.record_count();
  put_le(out, line.line_number);
  put_le(out, line.kind);
  put_le(out, count);
  put_le(out, line.date.year());
  put_le(out, line.date.month());
  put_le(out, line.date.day());
  // A line without records writes its head only, matching read_line, which then reads no record
  // bytes.
  if (count <= 0) return;
  const std::size_t offset = out.size();
  const std::size_t bytes = static_cast<std::size_t>(count) * RECORD_IMAGE_SIZE;
  out.append(reinterpret_cast<const char*>(line.records->data()), bytes);
  swap_record_images(reinterpret_cast<unsigned char*>(out.data() + offset),
                     static_cast<std::size_t>(count));
}

// The head goes into locals and line is assigned only after all records were read, so a failure
// leaves line unchanged.
Status read_line(ST_TRX_LINE& line, ByteSource& in) {
  std::int32_t number = 0;
  std::int16_t kind = 0;
  std::int32_t count = 0;
  ST_TIME date;
  if (!get_le(in, number) || !get_le(in, kind) || !get_le(in, count) || !get_le(in, date.year()) ||
      !get_le(in, date.month()) || !get_le(in, date.day())) {
    return Status::failure("the file ends inside the line's head");
  }
  if (count < 0) return Status::failure("negative record count " + std::to_string(count));
  // An int32 count times the image size cannot overflow 64 bits, so this compare against the bytes
  // left is exact.
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * RECORD_IMAGE_SIZE;
  if (bytes > in.remaining()) {
    return Status::failure("record count " + std::to_string(count) + " needs " +
                           std::to_string(bytes) + " bytes, only " +
                           std::to_string(in.remaining()) + " are left");
  }
  // The pages are mapped in one call before the records are written (see prefault_records).
  std::vector<ST_TRX_RECORD> records;
  records.reserve(static_cast<std::size_t>(count));
  prefault_records(records);
  records.resize(static_cast<std::size_t>(count));
  if (!in.read(records.data(), static_cast<std::size_t>(bytes))) {
    return Status::failure("the line's records cannot be read");
  }
  swap_record_images(reinterpret_cast<unsigned char*>(records.data()), records.size());
  line.line_number = number;
  line.kind = kind;
  line.date = date;
  line.records = std::move(records);
  return Status::success();
}

// lines is emptied first and freed on any failure, so a caller never gets part of a file.
Status parse_binary_data(ByteSource& in, const std::string& file_name,
                         std::vector<StoredLine>& lines) {
  lines.clear();
  Status st;
  try {
    st = parse_lines(in, file_name, lines);
  } catch (const std::bad_alloc&) {
    st = Status::failure("not enough memory to read the file", file_name);
  }
  if (!st.ok()) {
    lines.clear();
    lines.shrink_to_fit();
  }
  return st;
}

// The header precedes the sections, so a first pass counts the selected lines and records per
// kind. The second pass writes them with the same selection test.
Status write_binary_file(const std::string& file_name, const T_TRXDATA& data,
                         const SaveSelection& selection, const SaveGoOn& go_on) {
  try {
    std::int32_t line_counts[2] = {};
    std::int64_t record_totals[2] = {};
    const T_TRXDATA::LineList* lists[2] = {&data.survey_lines(), &data.base_lines()};
    const bool written[2] = {selection.survey, selection.base};
    for (int k = 0; k < 2; ++k) {
      if (!written[k]) continue;
      for (std::size_t i = 0; i < lists[k]->size(); ++i) {
        if (!selection.selected(k == 1, i)) continue;
        ++line_counts[k];
        record_totals[k] += (*lists[k])[i]->record_count();
      }
    }

    AtomicFile file(file_name);
    if (!file.status().ok()) return file.status();
    std::string out(magic);
    put_le(out, written_version);
    put_le(out, line_counts[0]);
    put_le(out, line_counts[1]);
    put_le(out, saturate32(record_totals[0]));
    put_le(out, saturate32(record_totals[1]));
    // An empty block list: the 0, 0 pair that parse_lines stops at.
    put_le(out, std::int16_t{0});  // end of the header blocks
    put_le(out, std::int32_t{0});
    for (int k = 0; k < 2; ++k) {
      if (!written[k]) continue;
      // The mark of a selected kind is written even when no line of it is selected.
      out += k == 0 ? survey_mark : base_mark;
      for (std::size_t i = 0; i < lists[k]->size(); ++i) {
        if (!selection.selected(k == 1, i)) continue;
        write_line(*(*lists[k])[i], out);
        // Output is flushed at every 1 MiB, and go_on is asked at each flush. Any early return
        // skips commit.
        if (out.size() >= (1U << 20)) {
          if (go_on && !go_on()) return save_cancelled(file_name);
          if (!file.write(out)) return file.status();
          out.clear();
        }
      }
    }
    out += end_mark;
    if (go_on && !go_on()) return save_cancelled(file_name);
    if (!file.write(out)) return file.status();
    return file.commit();
  } catch (const std::bad_alloc&) {
    return Status::failure("not enough memory to write the file", file_name);
  }
}

Status BinaryDataFileReader::read(const std::string& file_name, T_TRXDATA& data,
                                  std::int64_t* added) const {
  // The count of added readings is zeroed first, so it stays 0 on every failure path.
  if (added != nullptr) *added = 0;
  DataFileContent content;
  FileByteSource in(file_name);
  if (!in.is_open()) return Status::failure(in.open_failure(), file_name);
  Status st = parse_binary_data(in, file_name, content.lines);
  // A failure caused by a read error gets the system's message for that error appended.
  if (!st.ok() && in.error() != 0) {
    st.reason += " (" + std::generic_category().message(in.error()) + ")";
  }
  if (!st.ok()) return st;
  return add_to_model(std::move(content), data, file_name, added);
}

}  // namespace trx

// The stream files of the Tarn-CS variant (*.ndx): a 512-byte header tagged "VRQ>", a chain
// of extension blocks, then fixed-size sample records (16 + 12 bytes for the one channel read),
// all little-endian. Some records carry a position part (types 12-17) or a GPS time mark (98).
// The reader measures a file, scans it for its position and first mark, and delivers base
// readings ('A', millisecond times) in batches of at most 2000 records, one read per batch.
//
// Plain C++ without Qt. A reader belongs to one thread. It reads a file through the shared
// bounded reader (regular files only) or bytes held in memory. Failure: counts of 0 or -1 with
// failure() saying why; the import returns a Status and a report. Every length and offset is
// checked against the file size; sizes and offsets are 64-bit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"
#include "survey/bytesource.hpp"
#include "survey/gausskrueger.hpp"
#include "survey/trxdata.hpp"
#include "survey/typedef.hpp"

namespace trx {

inline constexpr std::size_t STREAM_HEADER_BYTES = 512;
inline constexpr std::int64_t STREAM_BATCH = 2000;

// Samples per second of a header (512 bytes): the field at 66 is a float rate (negated) when
// its sign bit is set, else an integer x giving x * a / (c * b) with the bytes a (462), b (463)
// and the int16 c (464), or x when any of them is 0; in double precision. The caller checks
// that the result is a finite number above 0.
double header_scale(const unsigned char* header);

// Total field in nT of one sample: w1 * w2 / w3 / 3.498577 (w3 = 0 gives a non-finite value).
double scale_stream_value(std::int32_t w1, std::int32_t w2, std::int32_t w3);

class T_TARNCSREADER final {
public:
  // Opens a file (regular files only); false when it cannot be opened (failure() says why).
  bool open_stream(const std::string& path);
  // Reads bytes held in memory (which must outlive the reader); for tests and fuzzing.
  void open_bytes(std::string_view bytes);
  void close_stream();

  // Checks and measures the file; with scan also finds the six position parts and the first
  // time mark. The record count, or 0 when the file is not usable (failure() says why).
  std::int64_t read_stream_header(bool scan);

  // Replaces out by the next batch (at most STREAM_BATCH readings; samples whose w3 is 0 are
  // left out and counted). The number of records consumed, 0 when all were read, -1 on a read
  // error or a bad sync word (failure() says which record).
  std::int64_t read_stream_records(std::vector<ST_TRX_RECORD>& out, std::int32_t time_zone);
  // The same, appending the batch to out instead of replacing it.
  std::int64_t append_stream_records(std::vector<ST_TRX_RECORD>& out, std::int32_t time_zone);

  const std::string& failure() const noexcept { return failure_; }
  std::int64_t skipped_samples() const noexcept { return skipped_; }

private:
  bool restart(std::uint64_t offset);
  bool apply_record(const unsigned char* record);
  bool read_extension_chain(std::uint64_t size);
  bool scan_records();
  ST_TRX_RECORD reading_of(const unsigned char* record, std::int32_t time_zone);

  std::function<std::unique_ptr<ByteSource>()> make_source_;
  std::unique_ptr<ByteSource> in_;
  std::uint64_t size_ = 0;
  double rate_ = 0;
  std::int64_t start_time_ = -1;
  std::int32_t parts_[6] = {-1, -1, -1, -1, -1, -1};  // lon deg, lon frac, lat deg, lat frac,
                                                      // elevation m, elevation cm
  std::uint64_t data_start_ = 0;
  std::uint64_t record_size_ = 0;
  std::int64_t record_count_ = 0;
  std::int64_t index_ = -1;
  std::int64_t counter_ = 0;
  std::int64_t skipped_ = 0;
  std::int64_t last_seconds_ = -1;  // the second whose date and time are held below
  ST_TIME last_date_{};
  ST_TIME last_time_{};
  std::vector<unsigned char> batch_;
  std::string failure_;
};

// Record count of a file (0 when it cannot be used, reason gets why).
std::int64_t count_stream_records(const std::string& path, std::string* reason = nullptr);

// One listed stream file.
struct StreamFile final {
  std::string path;
  std::int64_t count = 0;
};

// What an import did: readings imported, files left out or cut short (each "name: why"),
// samples without a value.
struct StreamImportReport final {
  std::int64_t imported = 0;
  std::vector<std::string> left_out;  // "name: why" of each file that gave nothing
  // Files that gave their readings up to a damaged record: name, readings kept, why.
  struct CutShort final {
    std::string name;
    std::int64_t readings = 0;
    std::string why;
  };
  std::vector<CutShort> cut_short;
  std::int64_t skipped_samples = 0;
};

// Reads the listed files into readings (a file whose scan fails or whose count changed is left
// out; a read failure ends that file, its readings so far stay) and projects them. go_on
// (optional) is asked before each batch of records: false stops the read, which then fails.
// Fails (readings empty) when no reading was read, when the total exceeds the model's record
// count range, or when memory runs out.
Status read_stream_files(const std::vector<StreamFile>& files, std::int32_t time_zone,
                         const ProjectionSettings& projection, std::vector<ST_TRX_RECORD>& readings,
                         StreamImportReport& report, const std::function<bool()>& go_on = {});

// read_stream_files, then the readings go to the model in one add_records; report.imported
// counts them. Fails (nothing added) as read_stream_files does, or when the model runs out of
// memory.
Status import_stream_files(const std::vector<StreamFile>& files, std::int32_t time_zone,
                           const ProjectionSettings& projection, T_TRXDATA& data,
                           StreamImportReport& report);

}  // namespace trx

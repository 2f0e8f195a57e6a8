// Stream files: header checks, the extension chain, the position/mark scan, batches, import.
#include "survey/tarncsreader.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace trx {
namespace {

// Every record starts with this word, read little-endian at offset 0; apply_record refuses a
// record without it, which ends a scan or a read at that record.
constexpr std::int16_t kSync = 0x55AA;
constexpr double kFieldScale = 3.498577;
// Bounds on the header_scale result, checked in read_stream_header; a rate outside them makes the
// file unusable.
constexpr double kSlowestRate = 1e-3;  // samples per second accepted from a header
constexpr double kFastestRate = 1e6;

// Reads a T stored little-endian at p + offset whatever the host's byte order; the copies avoid
// unaligned access, and the caller keeps those bytes inside the buffer.
template <class T>
T le_at(const unsigned char* p, std::size_t offset) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, p + offset, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
  T value;
  std::memcpy(&value, b, sizeof(T));
  return value;
}

// Index into the reader's parts of a position record type, or -1.
int part_of(int type) {
  // The indexes follow the order of parts_ (longitude degrees and fraction, latitude degrees and
  // fraction, elevation metres and centimetres), which reading_of combines in pairs.
  switch (type) {
    case 12:
      return 2;  // latitude, whole degrees
    case 13:
      return 3;  // latitude, 1/10000 degree
    case 14:
      return 0;  // longitude, whole degrees
    case 15:
      return 1;  // longitude, 1/10000 degree
    case 16:
      return 4;  // elevation, metres
    case 17:
      return 5;  // elevation, 1/100 metre
    default:
      return -1;
  }
}

// Rounds toward minus infinity so the remainder stays 0..999: floor_div(-1500, 1000) is -2 where
// C++ division gives -1, leaving mSec = -1500 - (-2000) = 500.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

double header_scale(const unsigned char* header) {
  const auto raw = le_at<std::uint32_t>(header, 66);
  // Sign bit set: the bits are a float, so a stored -100.0f gives 100. Otherwise x = 1000, a = 1,
  // b = 2, c = 5 give 1000 / 10 = 100; a and b are signed bytes, so 200 reads as -56 and gives a
  // negative rate.
  if ((raw & 0x80000000U) != 0) return -static_cast<double>(std::bit_cast<float>(raw));
  const double x = static_cast<std::int32_t>(raw);
  const double a = static_cast<std::int8_t>(header[462]);
  const double b = static_cast<std::int8_t>(header[463]);
  const double c = le_at<std::int16_t>(header, 464);
  if (a == 0 || b == 0 || c == 0) return x;
  return x * a / (c * b);
}

double scale_stream_value(std::int32_t w1, std::int32_t w2, std::int32_t w3) {
  return static_cast<double>(w1) * w2 / w3 / kFieldScale;
}

bool T_TARNCSREADER::open_stream(const std::string& path) {
  // close_stream first drops the old source and all counts, so a failed open leaves make_source_
  // empty and read_stream_header answering "not open".
  close_stream();
  auto probe = std::make_unique<FileByteSource>(path);
  if (!probe->is_open()) {
    failure_ = probe->open_failure();
    return false;
  }
  // A source is only read forward; the factory lets restart reopen the file at any offset, and the
  // probe serves as the first source.
  make_source_ = [path] { return std::make_unique<FileByteSource>(path); };
  in_ = std::move(probe);
  return true;
}

void T_TARNCSREADER::open_bytes(std::string_view bytes) {
  close_stream();
  make_source_ = [bytes] { return std::make_unique<MemoryByteSource>(bytes); };
  in_ = make_source_();
}

void T_TARNCSREADER::close_stream() {
  in_.reset();
  make_source_ = nullptr;
  data_start_ = 0;
  record_count_ = 0;
  index_ = -1;
  counter_ = 0;
  skipped_ = 0;
  failure_.clear();
}

bool T_TARNCSREADER::restart(std::uint64_t offset) {
  // Needs make_source_ set. The fresh source stands at offset; false when fewer than offset bytes
  // exist or the skip fails.
  in_ = make_source_();
  return in_->remaining() >= offset && in_->skip(offset);
}

bool T_TARNCSREADER::apply_record(const unsigned char* record) {
  // Layout used: int16 sync at 0, signed type byte at 8, int32 value at 12; apart from the sync
  // nothing is checked, and other types pass untouched.
  if (le_at<std::int16_t>(record, 0) != kSync) return false;
  const int type = static_cast<std::int8_t>(record[8]);
  const auto value = le_at<std::int32_t>(record, 12);
  if (const int part = part_of(type); part >= 0) parts_[part] = value;
  // Type 98 is a time mark in seconds; the samples after it are timed from it.
  if (type == 98) {
    start_time_ = value;
    counter_ = 0;
  }
  return true;
}

bool T_TARNCSREADER::read_extension_chain(std::uint64_t size) {
  // Needs batch_ holding the header and in_ just past it. The int16 at 510 is the first extension
  // block's length; each block's last two bytes give the next one, and 2 or less ends the chain.
  // Example: 1024 at 510 and 0 in that block's last word give data_start_ 1536.
  unsigned char word[2];
  std::int16_t length = le_at<std::int16_t>(batch_.data(), 510);
  data_start_ = STREAM_HEADER_BYTES;
  while (length > 2) {
    // A block longer than the bytes left is damage; each block adds at least 3 bytes, so the loop
    // ends within the file.
    if (static_cast<std::uint64_t>(length) > size - data_start_ ||
        !in_->skip(static_cast<std::uint64_t>(length - 2)) || !in_->read(word, 2)) {
      failure_ = "its extension blocks run past the end of the file";
      return false;
    }
    data_start_ += static_cast<std::uint64_t>(length);
    length = le_at<std::int16_t>(word, 0);
  }
  return true;
}

bool T_TARNCSREADER::scan_records() {
  if (!restart(data_start_)) {
    failure_ = "read error";
    return false;
  }
  // Counts records read before the first accepted mark; the scan stops once all six parts and a
  // mark above 0 are known.
  std::int64_t before_mark = 0;
  std::int64_t left = static_cast<std::int64_t>((size_ - data_start_) / record_size_);
  std::int64_t number = 0;
  while (left > 0) {
    const std::int64_t k = std::min(left, STREAM_BATCH);
    batch_.resize(static_cast<std::size_t>(k) * record_size_);
    if (!in_->read(batch_.data(), batch_.size())) {
      failure_ = "read error";
      return false;
    }
    left -= k;
    for (std::int64_t i = 0; i < k; ++i) {
      ++number;
      if (!apply_record(batch_.data() + i * record_size_)) {
        failure_ = "record " + std::to_string(number) + " has a bad sync word";
        return false;
      }
      bool all_parts = true;
      for (const std::int32_t p : parts_) all_parts = all_parts && p != -1;
      if (all_parts && start_time_ > 0) {
        // Reading restarts at the first record with counter_ = -before_mark, reaching 0 at the
        // mark: with 3 records before it they get -3, -2, -1 and are timed back from the mark.
        // parts_ and start_time_ keep the scanned values, so early records already carry the
        // position.
        counter_ = -before_mark;
        return true;
      }
      if (start_time_ <= 0) ++before_mark;
    }
  }
  failure_ = start_time_ <= 0 ? "it holds no time mark" : "it lacks position parts";
  return false;
}

std::int64_t T_TARNCSREADER::read_stream_header(bool scan) {
  failure_.clear();
  if (!make_source_) {
    failure_ = "not open";
    return 0;
  }
  restart(0);
  size_ = in_->remaining();
  batch_.resize(STREAM_HEADER_BYTES);
  if (!in_->read(batch_.data(), STREAM_HEADER_BYTES)) {
    failure_ = "the file ends inside its header";
    return 0;
  }
  const unsigned char* h = batch_.data();
  const auto channels = le_at<std::int16_t>(h, 8);
  if (std::memcmp(h, "VRQ>", 4) != 0) {
    failure_ = "not a stream file (no \"VRQ>\" header)";
    return 0;
  }
  if (channels <= 0) {
    failure_ = "its header gives " + std::to_string(channels) + " channels";
    return 0;
  }
  if (channels != 1) {
    failure_ = "it has " + std::to_string(channels) + " channels; only one can be read";
    return 0;
  }
  // header_scale may give NaN; the check below is negated so it refuses NaN too.
  rate_ = header_scale(h);
  // Below one sample in 1000 s the counters would date readings decades apart (the calendar
  // then clamps them all to its end); no instrument setting comes near either bound.
  if (!(rate_ >= kSlowestRate && rate_ <= kFastestRate)) {
    failure_ = "its sampling rate is not usable";
    return 0;
  }
  if (!read_extension_chain(size_)) return 0;
  record_size_ = 16 + 12 * static_cast<std::uint64_t>(channels);
  // At least one record and no partial tail: data_start_ 1536 and size 4336 give (4336 - 1536) /
  // 28 = 100 records.
  if (size_ < data_start_ + record_size_ || (size_ - data_start_) % record_size_ != 0) {
    failure_ = "its size does not fit a whole number of records";
    return 0;
  }
  for (std::int32_t& p : parts_) p = -1;
  start_time_ = -1;
  counter_ = 0;
  if (scan && !scan_records()) return 0;
  if (!restart(data_start_)) {
    failure_ = "read error";
    return 0;
  }
  record_count_ = static_cast<std::int64_t>((size_ - data_start_) / record_size_);
  index_ = 0;
  return record_count_;
}

ST_TRX_RECORD T_TARNCSREADER::reading_of(const unsigned char* record, std::int32_t time_zone) {
  ST_TRX_RECORD r;
  r.flags = FLAG_MSEC_VALID;
  r.M = 'A';
  r.Date = ST_TIME{2020, 1, 1};
  r.Field = scale_stream_value(le_at<std::int32_t>(record, 16), le_at<std::int32_t>(record, 20),
                               le_at<std::int32_t>(record, 24));
  r.Longitude = parts_[0] + parts_[1] / 10000.0;
  r.Latitude = parts_[2] + parts_[3] / 10000.0;
  r.GPS_Z = parts_[4] + parts_[5] / 100.0;
  // A tiny rate can make the offset of a sample as large as a double allows; anything beyond
  // the calendar's range (about 2.1e12 ms) ends clamped below, so cap it well before llround.
  constexpr double max_offset_ms = 1e15;
  const double offset_ms =
      std::clamp(static_cast<double>(counter_) * 1000.0 / rate_, -max_offset_ms, max_offset_ms);
  // Milliseconds: the mark plus the zone in hours, plus counter_ / rate_ seconds. Example: mark
  // 1000000, zone 8, counter_ 5, rate 10 give 1028800 * 1000 + 500, so 1028800 s and mSec 500; a
  // negative counter_ gives a time before the mark.
  const std::int64_t ms =
      (start_time_ + std::int64_t{time_zone} * 3600) * 1000 + std::llround(offset_ms);
  std::int64_t seconds = floor_div(ms, 1000);
  // mSec is taken before the clamp, so a clamped time keeps its millisecond part.
  r.mSec = static_cast<std::int16_t>(ms - seconds * 1000);
  seconds = std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<std::int32_t>::max());
  // Samples of one second share its date and time; the calendar runs once per second.
  if (seconds != last_seconds_) {
    seconds_to_date_time(static_cast<std::int32_t>(seconds), last_date_, last_time_);
    last_seconds_ = seconds;
  }
  r.Date = last_date_;
  r.Time = last_time_;
  return r;
}

std::int64_t T_TARNCSREADER::read_stream_records(std::vector<ST_TRX_RECORD>& out,
                                                 std::int32_t time_zone) {
  out.clear();
  return append_stream_records(out, time_zone);
}

std::int64_t T_TARNCSREADER::append_stream_records(std::vector<ST_TRX_RECORD>& out,
                                                   std::int32_t time_zone) {
  // -1 unless a header with records was read and no failure happened since; index_ -1 keeps
  // reporting a failure.
  if (!in_ || data_start_ == 0 || record_count_ < 1 || index_ < 0) return -1;
  const std::int64_t k = std::min(record_count_ - index_, STREAM_BATCH);
  if (k <= 0) return 0;
  batch_.resize(static_cast<std::size_t>(k) * record_size_);
  if (!in_->read(batch_.data(), batch_.size())) {
    failure_ = "read error at record " + std::to_string(index_ + 1);
    index_ = -1;
    return -1;
  }
  // Room grows with what is read, by half again each time, never by what the header claims.
  if (out.capacity() - out.size() < static_cast<std::size_t>(k))
    out.reserve(std::max(out.size() + static_cast<std::size_t>(k), out.capacity() * 3 / 2));
  // Growth by half: size and capacity 3000 with k 2000 reserve max(5000, 4500) = 5000, the next
  // time 7500. The count returned is records consumed, not readings appended.
  for (std::int64_t i = 0; i < k; ++i) {
    const unsigned char* record = batch_.data() + i * record_size_;
    if (!apply_record(record)) {
      failure_ = "record " + std::to_string(index_ + i + 1) + " has a bad sync word";
      index_ = -1;  // the next call reports the failure
      // Readings before the bad record stay in out and their count is returned; the next call
      // gives -1.
      return i > 0 ? i : -1;
    }
    // A zero w3 would divide by zero, so that sample gives no reading but still advances counter_
    // for the samples after it.
    if (le_at<std::int32_t>(record, 24) == 0) {
      ++skipped_;
    } else {
      out.push_back(reading_of(record, time_zone));
    }
    ++counter_;
  }
  index_ += k;
  return k;
}

std::int64_t count_stream_records(const std::string& path, std::string* reason) {
  T_TARNCSREADER reader;
  std::int64_t count = 0;
  // No scan: the header, rate, chain and size checks alone decide the count; reason is empty on
  // success.
  if (reader.open_stream(path)) count = reader.read_stream_header(false);
  if (reason != nullptr) *reason = reader.failure();
  return count;
}

Status read_stream_files(const std::vector<StreamFile>& files, std::int32_t time_zone,
                         const ProjectionSettings& projection, std::vector<ST_TRX_RECORD>& all,
                         StreamImportReport& report, const std::function<bool()>& go_on) {
  report = StreamImportReport{};
  all.clear();
  constexpr auto kModelLimit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  try {
    // The record counts come from the file sizes: a pre-allocated logger file claims millions
    // of records it does not hold, so memory follows the records read (see
    // append_stream_records), not the counts.
    for (const StreamFile& file : files) {
      T_TARNCSREADER reader;
      const std::string name = base_name(file.path);
      // A failed header gives 0 with a reason; a differing count with no reason is reported as a
      // changed record count.
      if (!reader.open_stream(file.path) || reader.read_stream_header(true) != file.count) {
        report.left_out.push_back(
            name + ": " +
            (reader.failure().empty() ? "its record count changed" : reader.failure()));
        continue;
      }
      // Batches go straight into the one array and are projected there while in cache.
      const std::size_t file_first = all.size();
      for (;;) {
        if (go_on && !go_on()) {
          all = {};
          return Status::failure("the import was cancelled");
        }
        const std::size_t first = all.size();
        const std::int64_t got = reader.append_stream_records(all, time_zone);
        // Judged by readings kept from this file, not records consumed: a file that failed before
        // giving a reading, even one whose samples were all skipped, is left out; otherwise it is
        // cut short with what it gave.
        if (got < 0 && all.size() == file_first) {
          report.left_out.push_back(name + ": " + reader.failure());
        } else if (got < 0) {
          report.cut_short.push_back(
              {name, static_cast<std::int64_t>(all.size() - file_first), reader.failure()});
        }
        if (got <= 0) break;
        if (all.size() > kModelLimit) {
          all = {};
          return Status::failure("the files hold more readings than the data model can take");
        }
        for (std::size_t i = first; i < all.size(); ++i) project_record(all[i], projection);
      }
      report.skipped_samples += reader.skipped_samples();
    }
  } catch (const std::bad_alloc&) {
    all = {};
    return Status::failure("not enough memory to import the files");
  }
  // Files left out or cut short do not fail the import by themselves; the report still lists them.
  if (all.empty()) return Status::failure("no reading was imported");
  return Status::success();
}

Status import_stream_files(const std::vector<StreamFile>& files, std::int32_t time_zone,
                           const ProjectionSettings& projection, T_TRXDATA& data,
                           StreamImportReport& report) {
  std::vector<ST_TRX_RECORD> all;
  // go_on is not passed, so this import cannot be stopped.
  const Status read = read_stream_files(files, time_zone, projection, all, report);
  if (!read.ok()) return read;
  const auto count = static_cast<std::int64_t>(all.size());
  // A single new line takes the array itself, without a second copy.
  if (!data.add_records_taking(std::move(all)))
    return Status::failure("not enough memory to add the readings");
  report.imported = count;
  return Status::success();
}

}  // namespace trx

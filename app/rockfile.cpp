// Rock files: encoding, parsing, reading and atomic writing.
#include "app/rockfile.hpp"

#include <cmath>

#include "frame/atomic_save.hpp"
#include "survey/bytesource.hpp"

namespace trx {
namespace {

constexpr std::string_view kMarker = "<RK>";
// The header bytes in use: fields end at offset 108 + 4 = 112.
constexpr std::size_t kHeaderUsed = 112;
// The rock bytes in use: Incidence at 152 ends at 156.
constexpr std::size_t kRockUsed = 156;
constexpr std::size_t kWideRecord = rock_record_bytes * 4;  // records counted in 4-byte units
// read_whole_file is given a cap of 256 MiB.
constexpr std::uint64_t kMaxFileBytes = 256ull << 20;

void put_text(std::string& out, std::string_view text, std::size_t width) {
  const std::string cut = cut_utf8(text, width);
  out += cut;
  // cut_utf8 never returns more than width bytes, so the padding count cannot underflow.
  out.append(width - cut.size(), ' ');
}

void pad_record(std::string& out, std::size_t record_start) {
  // Zero-fills up to the end of the 192-byte record begun at record_start; the content written
  // before must not exceed 192 bytes (112 for the header, 156 for a rock).
  out.append(record_start + rock_record_bytes - out.size(), '\0');
}

// The fields are appended in the order of the offsets rock_at reads them from.
void put_rock(std::string& out, const ST_ROCK& rock) {
  const std::size_t start = out.size();
  out += kMarker;
  put_text(out, rock.RockName, rock_name_bytes);
  put_le<std::int32_t>(out, rock.complete ? -1 : 0);
  put_le(out, rock.R);
  put_le(out, rock.V);
  for (float v : rock.readings) put_le(out, v);
  put_le(out, rock.MagSusc);
  put_le(out, rock.RemtMagntz);
  put_le(out, rock.Direction);
  put_le(out, rock.Incidence);
  pad_record(out, start);
}

// Reads a value at `offset` of `record` (which holds at least offset + sizeof(T) bytes).
template <typename T>
T field_at(std::string_view record, std::size_t offset) {
  MemoryByteSource in(record.substr(offset, sizeof(T)));
  T value{};
  (void)get_le(in, value);
  return value;
}

std::string trimmed_name(std::string_view raw) {
  // Trailing blanks and NULs both go; a name of only padding becomes empty.
  const auto end = raw.find_last_not_of(std::string_view(" \0", 2));
  return cut_utf8(raw.substr(0, end == std::string_view::npos ? 0 : end + 1), rock_name_bytes);
}

ST_ROCK rock_at(std::string_view record) {
  ST_ROCK rock;
  rock.RockName = trimmed_name(record.substr(4, rock_name_bytes));
  // Only bit 0 counts, so both -1 and 1 read as complete.
  rock.complete = (field_at<std::int32_t>(record, 20) & 1) != 0;
  rock.R = field_at<float>(record, 24);
  rock.V = field_at<float>(record, 28);
  for (std::size_t k = 0; k < rock.readings.size(); ++k) {
    rock.readings[k] = field_at<float>(record, 32 + 4 * k);
  }
  rock.MagSusc = field_at<double>(record, 132);
  rock.RemtMagntz = field_at<double>(record, 140);
  rock.Direction = field_at<float>(record, 148);
  rock.Incidence = field_at<float>(record, 152);
  return rock;
}

bool marker_at(std::string_view bytes, std::size_t offset) {
  return bytes.size() >= offset + kMarker.size() && bytes.substr(offset, kMarker.size()) == kMarker;
}

RockFileSettings settings_of(std::string_view header) {
  RockFileSettings s;
  s.t0 = field_at<float>(header, 88);
  s.inclination = field_at<float>(header, 92);
  s.coefficient = field_at<float>(header, 96);
  for (std::size_t i = 0; i < s.units.size(); ++i) {
    const auto item = field_at<std::int32_t>(header, 100 + 4 * i);
    // An item outside its list, for example a stored MagSusc item 6, reads as 0.
    s.units[i] = item >= 1 && item <= rock_unit_items[i] ? item : 0;
  }
  return s;
}

}  // namespace

// The test uses a tolerance, so any value from about -999.01 to -998.99 counts as unset.
bool rock_file_value_unset(float value) { return std::fabs(value - rock_file_unset) < 0.01f; }

std::string encode_rock_file(const RockFileSettings& settings, std::span<const ST_ROCK> rocks) {
  std::string out;
  out.reserve(rock_record_bytes * (rocks.size() + 1));
  out += rock_file_tag;
  put_le<std::int32_t>(out, 0);
  // Tag (16), reserved int (4) and 64 blanks bring the offset to 84, where the count goes.
  out.append(64, ' ');
  put_le(out, static_cast<std::int32_t>(rocks.size()));
  put_le(out, settings.t0);
  put_le(out, settings.inclination);
  put_le(out, settings.coefficient);
  for (std::int32_t item : settings.units) put_le(out, item);
  pad_record(out, 0);
  for (const ST_ROCK& rock : rocks) put_rock(out, rock);
  return out;
}

Status parse_rock_file(std::string_view bytes, RockFile& out, const std::string& file_name) {
  const auto fail = [&](std::string why) { return Status::failure(std::move(why), file_name); };
  if (bytes.size() < rock_file_tag.size() || bytes.substr(0, rock_file_tag.size()) != rock_file_tag)
    return fail("is not a rock file (its first 16 bytes are not \"TRXFlux_MagSusc>\")");
  if (bytes.size() < kHeaderUsed) return fail("its header record is cut short");
  const auto n = field_at<std::int32_t>(bytes, 84);
  if (n < 0) return fail("its rock count " + std::to_string(n) + " is negative");
  std::size_t record = rock_record_bytes;
  // The record length is taken from where the first marker sits: offset 192, otherwise 768; with
  // no rocks this check is skipped.
  if (n > 0 && !marker_at(bytes, record)) {
    if (!marker_at(bytes, kWideRecord)) return fail("rock 1 has no \"<RK>\" marker");
    record = kWideRecord;
  }
  // The last record starts at record * n and needs kRockUsed bytes of it: n = 2 with 192-byte
  // records needs 384 + 156 = 540. 64-bit arithmetic keeps a large count from overflowing.
  const std::uint64_t need =
      n == 0 ? kHeaderUsed : std::uint64_t(record) * std::uint64_t(n) + kRockUsed;
  if (bytes.size() < need) {
    return fail("it announces " + std::to_string(n) + " rocks but holds " +
                std::to_string(bytes.size()) + " bytes, " + std::to_string(need) + " are needed");
  }
  RockFile file;
  file.settings = settings_of(bytes.substr(0, kHeaderUsed));
  file.rocks.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 1; k <= n; ++k) {
    const std::size_t at = record * static_cast<std::size_t>(k);
    if (!marker_at(bytes, at)) return fail("rock " + std::to_string(k) + " has no \"<RK>\" marker");
    file.rocks.push_back(rock_at(bytes.substr(at, kRockUsed)));
  }
  // out is assigned only after every record passed, so a failure leaves the caller's data as it
  // was.
  out = std::move(file);
  return Status::success();
}

Status read_rock_file(const std::filesystem::path& path, RockFile& out) {
  std::string bytes;
  if (Status s = read_whole_file(path.string(), kMaxFileBytes, bytes); !s) return s;
  return parse_rock_file(bytes, out, path.string());
}

Status write_rock_file(const std::filesystem::path& path, const RockFileSettings& settings,
                       std::span<const ST_ROCK> rocks) {
  return atomic_save(path, encode_rock_file(settings, rocks));
}

}  // namespace trx

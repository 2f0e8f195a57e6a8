// Rock files ("*.tRock"): the rock list of the susceptibility dialog with its calculation
// parameters, as fixed-length little-endian records.
//
// Layout (bytes of a 192-byte record; files whose records are 768 bytes long are read too):
//   record 1:  0 tag "TRXFlux_MagSusc>", 16 int32 reserved (0), 20 64 reserved blanks,
//              84 int32 rock count n, 88 float T0 nT (-999 = each rock's own reading 1),
//              92 float inclination degrees, 96 float demagnetisation coefficient (-999 = off),
//              100/104/108 int32 selected unit items (from 1) of MagSusc, RemtMagntz, angle;
//   record k+1 (k = 1..n): 0 "<RK>", 4 name (16 bytes, blank padded), 20 int32 complete
//              (-1 true, 0 false; readers test bit 0), 24 float R cm, 28 float V cm^3,
//              32 25 float readings nT, 132 double MagSusc, 140 double RemtMagntz,
//              148 float Direction, 152 float Incidence; the rest of a record is zero.
//
// Parsing is a pure function of bytes, all or nothing. Plain functions; any thread.
// Failure: a Status naming the file and why; nothing is returned then.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/rock.hpp"
#include "frame/status.hpp"

namespace trx {

inline constexpr std::string_view rock_file_tag = "TRXFlux_MagSusc>";
inline constexpr std::size_t rock_record_bytes = 192;
// The value stored for "T0 from each rock's first reading" and for demagnetisation off;
// read back as such within 0.01.
inline constexpr float rock_file_unset = -999.0f;
// Items of the three unit lists (MagSusc, RemtMagntz, angle).
inline constexpr std::array<int, 3> rock_unit_items = {5, 2, 2};

struct RockFileSettings final {
  float t0 = rock_file_unset;  // nT, or rock_file_unset
  float inclination = 0.0f;    // degrees
  float coefficient = rock_file_unset;
  std::array<std::int32_t, 3> units{1, 1, 2};  // 1-based; 0 when a stored value was invalid
};

struct RockFile final {
  RockFileSettings settings;
  std::vector<ST_ROCK> rocks;
};

// True when a stored T0 or coefficient means "not set" (within 0.01 of -999).
bool rock_file_value_unset(float value);

// The file's bytes: a header record, then one record per rock.
std::string encode_rock_file(const RockFileSettings& settings, std::span<const ST_ROCK> rocks);

// Reads a whole rock file from memory. A wrong tag, a negative count, a file shorter than its
// count announces or a record without its "<RK>" marker is refused. Unit selections outside
// their lists read as 0 (the caller keeps its own). `file_name` labels the failure.
Status parse_rock_file(std::string_view bytes, RockFile& out, const std::string& file_name = {});

// Reads the file `path` (parse_rock_file); out is changed only on success.
Status read_rock_file(const std::filesystem::path& path, RockFile& out);
// Writes the file atomically (a failed save leaves the old file as it was).
Status write_rock_file(const std::filesystem::path& path, const RockFileSettings& settings,
                       std::span<const ST_ROCK> rocks);

}  // namespace trx

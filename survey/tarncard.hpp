// The SD-card files of the Tarn magnetometer (*.trn): a chain of 512-byte-aligned blocks, each
// a four-character tag and a big-endian int16 content length; an "SPTH" block holds one
// reading (its first 1000 bytes are read). Counting, reading and the import of several files.
//
// Plain C++ without Qt. The parsers are pure functions of the file's bytes; only
// import_tarn_files touches files. Any thread; the model belongs to the caller's thread.
// import_tarn_files and project_tarn_readings may project on short-lived threads of their own,
// joined before they return.
// Failure: a Status naming the file and why. Every offset is checked against the bytes held:
// a negative length, a step leaving the file or an "SPTH" block with fewer than 1000 bytes ends
// the chain; a damaged file adds nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"
#include "survey/gausskrueger.hpp"
#include "survey/trxdata.hpp"
#include "survey/typedef.hpp"

namespace trx {

inline constexpr std::size_t TARN_HEADER_BYTES = 1000;
inline constexpr std::int32_t TARN_NO_TIME_ZONE = -999;  // outside +-24: take the header's

// How readings are timed and what the read gave back.
struct TarnTiming final {
  bool gps_time = true;  // GPS mark plus counter time, else the instrument's clock
  std::int32_t time_zone = TARN_NO_TIME_ZONE;  // hours; outside +-24 the first header's is
                                               // taken and handed back here
  // Each reading timed with its own header's time zone; the last one is handed back in
  // time_zone (a preview does this, so it shows the zone an import then uses for all).
  bool zone_per_reading = false;
  std::int64_t clock_fallbacks = 0;  // GPS readings whose mark was no valid date (1970..2037)
                                     // and which took the clock date and time instead
};

// Number of readings of a card image: the "SPTH" blocks with a sensor (status bit 10 or 11),
// up to the first block whose time stamp (offset 580) goes back in time (every "SPTH" block,
// with or without a sensor, takes part in that comparison).
std::int64_t count_tarn_readings(std::string_view bytes);

// Reads the readings of a card image in chain order, stopping where count_tarn_readings stops.
// expected >= 0: exactly that many are wanted (fewer is damage; reading stops after them);
// -1: all. Readings with no sensor are passed over. Under GPS time a clock rate or divider
// <= 0, a counter time that is not finite or beyond 2e9 s, or a header time zone taken that
// lies outside -24..24 ("its time zone is not usable"), is damage. On failure out is
// empty. file_name only labels failures.
Status read_tarn_card(std::string_view bytes, const std::string& file_name, std::int64_t expected,
                      TarnTiming& timing, std::vector<ST_TRX_RECORD>& out);

// Latitude and longitude (degrees, north and east positive) of the coordinate text of a header:
// four words (latitude, hemisphere, longitude, hemisphere). A word with a decimal point is
// (d)ddmm.mmmm; without one, two digits of degrees and seven characters of minutes (four
// decimals implied). A hemisphere word starting "S" or "W" (any case) negates. False (both 0)
// when the text does not read.
bool parse_tarn_coordinates(std::string_view text, double& latitude, double& longitude);

// project_record for every reading. At least 2 * min_per_thread readings are split over up
// to four threads (as many as the processor has cores), started and joined here: each reading
// is projected on its own, so the values are those of one pass. A thread that cannot be
// started leaves its part to the calling thread.
void project_tarn_readings(std::span<ST_TRX_RECORD> readings, const ProjectionSettings& projection,
                           std::size_t min_per_thread = 16384);

// One file of an import: its full path and the reading count it was listed with.
struct TarnFile final {
  std::string path;
  std::int64_t count = 0;
};

// Reads every listed file (each must still hold its listed count) into readings and projects
// them (project_tarn_readings). timing.time_zone is in/out across the files. go_on (optional)
// is asked at each reading's header: false stops the read, which then fails. Failure: the
// first file that failed and why (or out of memory, or stopped); readings empty.
Status read_tarn_files(const std::vector<TarnFile>& files, TarnTiming& timing,
                       const ProjectionSettings& projection, std::vector<ST_TRX_RECORD>& readings,
                       const std::function<bool()>& go_on = {});

// read_tarn_files, then the readings go to the model in one add_records: all or nothing.
// Failure: as read_tarn_files, or out of memory in the model; nothing added.
Status import_tarn_files(const std::vector<TarnFile>& files, TarnTiming& timing,
                         const ProjectionSettings& projection, T_TRXDATA& data,
                         std::int64_t* added = nullptr);

// The same for a file (a regular file), read forward through a window of 256 KiB so that a
// large card is never held whole. Failure also when the file cannot be opened or read.
Status count_tarn_file(const std::string& path, std::int64_t& count);
Status read_tarn_card_file(const std::string& path, std::int64_t expected, TarnTiming& timing,
                           std::vector<ST_TRX_RECORD>& out);

}  // namespace trx

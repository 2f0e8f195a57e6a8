// Fuzzes the SD-card reader: count and read must agree, and a refused card gives nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "survey/tarncard.hpp"

// Both timing modes are checked against one count taken before the loop, so the two modes must
// accept the same number of readings.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::int64_t count = trx::count_tarn_readings(bytes);
  for (const bool gps : {true, false}) {
    trx::TarnTiming timing;
    timing.gps_time = gps;
    std::vector<trx::ST_TRX_RECORD> out;
    const trx::Status st = trx::read_tarn_card(bytes, "fuzz.trn", count, timing, out);
    // An accepted card must give exactly that many records, and a refused card must leave the
    // output empty.
    if (st.ok() ? static_cast<std::int64_t>(out.size()) != count : !out.empty()) __builtin_trap();
    trx::ProjectionSettings projection;
    projection.has_ellipsoid = true;
    // Projection uses the automatic meridian over every record; only the absence of faults is
    // checked here.
    projection.meridian = trx::AUTO_MERIDIAN;
    for (trx::ST_TRX_RECORD& r : out) trx::project_record(r, projection);
  }
  return 0;
}

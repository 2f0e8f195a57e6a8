// Channel accessor: which field of a reading a channel number selects, for the processing
// engine and for the plot, so that engine, data sheet and plot read the same field.
//
// Pure functions over the record layout; any thread. Nothing is owned. A channel number that a
// reader does not know selects no field (plot) or Field (engine); nothing fails.
#pragma once

#include <cstdint>

#include "survey/typedef.hpp"

namespace trx {

// One numeric field of ST_TRX_RECORD, 64-bit or 32-bit float, or none.
struct ST_CHANNEL_FIELD final {
  double ST_TRX_RECORD::*real64 = nullptr;
  float ST_TRX_RECORD::*real32 = nullptr;

  [[nodiscard]] bool valid() const noexcept { return real64 != nullptr || real32 != nullptr; }

  // The field's value widened to double; 0 when no field is selected.
  [[nodiscard]] double value(const ST_TRX_RECORD& record) const noexcept {
    if (real64 != nullptr) {
      return record.*real64;
    }
    if (real32 != nullptr) {
      return static_cast<double>(record.*real32);
    }
    return 0.0;
  }
};

// Channels of the processing tools: 8 GPS_X, 9 GPS_Y, 10 GPS_Z, 12 CorrD, 16 Grad, and Field
// for every other number. Always a 64-bit field.
[[nodiscard]] double ST_TRX_RECORD::*engine_channel(std::int32_t channel) noexcept;

// Channels of the plot: 11 Field, 16 Grad, 12 CorrD, 10 GPS_Z (64-bit) and 13 Err (32-bit);
// any other number selects no field.
[[nodiscard]] ST_CHANNEL_FIELD plot_channel(std::int32_t channel) noexcept;

}  // namespace trx

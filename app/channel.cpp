// Channel accessor: channel numbers to record fields.
#include "app/channel.hpp"

namespace trx {

// Unknown numbers, and also the field and Err channels, fall to Field. So the engine always gets a
// 64-bit member.
double ST_TRX_RECORD::*engine_channel(std::int32_t channel) noexcept {
  switch (channel) {
    case CH_GPS_X:
      return &ST_TRX_RECORD::GPS_X;
    case CH_GPS_Y:
      return &ST_TRX_RECORD::GPS_Y;
    case CH_GPS_Z:
      return &ST_TRX_RECORD::GPS_Z;
    case CH_CORRD:
      return &ST_TRX_RECORD::CorrD;
    case CH_GRAD:
      return &ST_TRX_RECORD::Grad;
    default:
      return &ST_TRX_RECORD::Field;
  }
}

ST_CHANNEL_FIELD plot_channel(std::int32_t channel) noexcept {
  // Both pointers start null, so an unlisted channel returns a field whose valid() is false. Err
  // is the only one that sets real32.
  ST_CHANNEL_FIELD field;
  switch (channel) {
    case CH_GPS_Z:
      field.real64 = &ST_TRX_RECORD::GPS_Z;
      break;
    case CH_FIELD:
      field.real64 = &ST_TRX_RECORD::Field;
      break;
    case CH_CORRD:
      field.real64 = &ST_TRX_RECORD::CorrD;
      break;
    case CH_ERR:
      field.real32 = &ST_TRX_RECORD::Err;
      break;
    case CH_GRAD:
      field.real64 = &ST_TRX_RECORD::Grad;
      break;
    default:
      break;
  }
  return field;
}

}  // namespace trx

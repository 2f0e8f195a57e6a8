// Channel accessor: channel numbers to record fields.
#include "app/channel.hpp"

namespace trx {

double ST_TRX_RECORD::*engine_channel(std::int32_t channel) noexcept {
  switch (channel) {
    case 8:
      return &ST_TRX_RECORD::GPS_X;
    case 9:
      return &ST_TRX_RECORD::GPS_Y;
    case 10:
      return &ST_TRX_RECORD::GPS_Z;
    case 12:
      return &ST_TRX_RECORD::CorrD;
    case 16:
      return &ST_TRX_RECORD::Grad;
    default:
      return &ST_TRX_RECORD::Field;
  }
}

ST_CHANNEL_FIELD plot_channel(std::int32_t channel) noexcept {
  ST_CHANNEL_FIELD field;
  switch (channel) {
    case 10:
      field.real64 = &ST_TRX_RECORD::GPS_Z;
      break;
    case 11:
      field.real64 = &ST_TRX_RECORD::Field;
      break;
    case 12:
      field.real64 = &ST_TRX_RECORD::CorrD;
      break;
    case 13:
      field.real32 = &ST_TRX_RECORD::Err;
      break;
    case 16:
      field.real64 = &ST_TRX_RECORD::Grad;
      break;
    default:
      break;
  }
  return field;
}

}  // namespace trx

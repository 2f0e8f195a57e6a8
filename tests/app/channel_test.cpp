// Which record field each channel number selects, for the engine and for the plot.
#include "app/channel.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace trx {
namespace {

// Every field holds its own channel number, so the value read names the field.
ST_TRX_RECORD numbered_record() {
  ST_TRX_RECORD r;
  r.Latitude = 6;
  r.Longitude = 7;
  r.GPS_X = 8;
  r.GPS_Y = 9;
  r.GPS_Z = 10;
  r.Field = 11;
  r.CorrD = 12;
  r.Err = 13.25F;  // exact in single precision
  r.D = 15;
  r.Grad = 16;
  return r;
}

TEST(Channel, EngineAndPlotSelectTheirFields) {
  struct Case {
    int channel;
    double engine;  // value the engine reads
    double plot;    // value the plot reads; NaN: the plot has no such channel
  };
  const double none = std::nan("");
  const Case cases[] = {
      {-1, 11, none}, {0, 11, none},  {1, 11, none}, {2, 11, none},  {3, 11, none},
      {4, 11, none},  {5, 11, none},  {6, 11, none}, {7, 11, none},  {8, 8, none},
      {9, 9, none},   {10, 10, 10},   {11, 11, 11},  {12, 12, 12},   {13, 11, 13.25},
      {14, 11, none}, {15, 11, none}, {16, 16, 16},  {17, 11, none}, {99, 11, none},
  };
  const ST_TRX_RECORD r = numbered_record();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(r.*engine_channel(c.channel), c.engine);
    const ST_CHANNEL_FIELD plot = plot_channel(c.channel);
    if (std::isnan(c.plot)) {
      EXPECT_FALSE(plot.valid());
    } else {
      ASSERT_TRUE(plot.valid());
      EXPECT_EQ(plot.value(r), c.plot);
      // Err is the one 32-bit channel; the plot must not read it as a double.
      EXPECT_EQ(plot.real32 != nullptr, c.channel == 13);
    }
  }
}

}  // namespace
}  // namespace trx

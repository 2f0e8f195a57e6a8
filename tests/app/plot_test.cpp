// The zoomable plot widget and the line plot: mouse rules, the full view, pixels, interpolation,
// picking and saving the picture.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>

#include "app/ui/datasheet.hpp"
#include "app/ui/trxplot.hpp"
#include "kit/dialog.hpp"
#include "kit/graphics.hpp"
#include "kit/grid.hpp"
#include "kit/mainwindow.hpp"
#include "kit/pcx.hpp"
#include "kit/user_input.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx {
namespace {

using test::make_readings;

constexpr int down = kit::msg_mouse_down, up = kit::msg_mouse_up, move = kit::msg_mouse_move,
              dbl = kit::msg_double_click;
constexpr int ctrl = 1, shift = 2;

// A widget over 20 points with a fixed view 1..20 x 0..100 (as after a first draw).
struct Widget {
  std::vector<float> x, y;
  WGZOOMPLOT w;
  explicit Widget(int n = 20) {
    for (int i = 1; i <= n; ++i) {
      x.push_back(static_cast<float>(i));
      y.push_back(static_cast<float>(i % 5));
    }
    w.x_points = x;
    w.y_points = y;
    w.points_set = true;
    w.view_xmin = 1;
    w.view_xmax = static_cast<float>(n);
    w.view_ymin = 0;
    w.view_ymax = 100;
  }
  bool mouse(int type, int button, int keys, float gx, float gy, std::int32_t* picked = nullptr) {
    std::int32_t p = -7;
    const bool r = w.zoom_mouse(type, button, keys, gx, gy, p);
    if (picked != nullptr) *picked = p;
    return r;
  }
};

TEST(ZoomMouse, CtrlClicksMarkTheRangeAsAnOrderedPair) {
  struct Case {
    std::int32_t start, end;
    int keys;
    float gx;
    std::int32_t want_start, want_end;
    bool redraw;
    std::int32_t picked;
  };
  const Case cases[] = {
      {-1, -1, ctrl, 10.2F, -1, 10, true, 10},  // -1 compared as a number: (10,-1) swapped
      {-1, 10, ctrl, 4.0F, 4, 10, true, 4},    {5, 8, ctrl | shift, 3.0F, 3, 5, true, 3},
      {4, 10, ctrl, 4.4F, 4, 10, false, 4},   // same pair: no redraw, still picked
      {4, 10, ctrl, 25.0F, 4, 10, false, 0},  // outside the view: ignored
  };
  for (const Case& c : cases) {
    Widget t;
    t.w.range_start = c.start;
    t.w.range_end = c.end;
    std::int32_t p = 0;
    EXPECT_EQ(t.mouse(down, 1, c.keys, c.gx, 50, &p), c.redraw)
        << c.start << "," << c.end << " at " << c.gx;
    EXPECT_EQ(t.w.range_start, c.want_start);
    EXPECT_EQ(t.w.range_end, c.want_end);
    EXPECT_EQ(p, c.picked);
  }
  Widget wide;  // a view beyond the data: the pick is clamped to the last point
  wide.w.view_xmax = 30;
  std::int32_t p = 0;
  EXPECT_TRUE(wide.mouse(down, 1, ctrl, 27, 50, &p));
  EXPECT_EQ(p, 20);
  EXPECT_EQ(wide.w.range_end, 20);
}

class ZoomOnPane : public test::PanesTest {};

TEST_F(ZoomOnPane, BoxPanAndFullView) {
  ASSERT_TRUE(kit::select_window(plot_pane));
  Widget t;
  // A click without moving redraws but does not zoom.
  EXPECT_FALSE(t.mouse(down, 1, 0, 5, 50));
  EXPECT_TRUE(t.w.dragging);
  EXPECT_TRUE(t.mouse(up, 1, 0, 5, 50));
  EXPECT_FALSE(t.w.zoomed);
  EXPECT_FALSE(t.w.dragging);
  EXPECT_FALSE(kit::message_type_enabled(kit::msg_mouse_move));
  // A box zooms.
  t.mouse(down, 1, 0, 12, 80);
  EXPECT_FALSE(t.mouse(move, 0, 0, 8, 40));
  EXPECT_TRUE(t.mouse(up, 1, 0, 4, 20));
  EXPECT_TRUE(t.w.zoomed);
  EXPECT_FLOAT_EQ(t.w.view_xmin, 4);
  EXPECT_FLOAT_EQ(t.w.view_xmax, 12);
  EXPECT_FLOAT_EQ(t.w.view_ymin, 20);
  EXPECT_FLOAT_EQ(t.w.view_ymax, 80);
  // A right drag pans against its direction.
  EXPECT_FALSE(t.mouse(down, 3, 0, 6, 50));
  EXPECT_TRUE(t.mouse(up, 3, 0, 8, 45));
  EXPECT_FLOAT_EQ(t.w.view_xmin, 2);
  EXPECT_FLOAT_EQ(t.w.view_xmax, 10);
  EXPECT_FLOAT_EQ(t.w.view_ymin, 25);
  EXPECT_FLOAT_EQ(t.w.view_ymax, 85);
  // A right double click (press, release, press, double click, release) goes back to the full view.
  t.mouse(down, 3, 0, 5, 50);
  t.mouse(up, 3, 0, 5, 50);
  t.mouse(down, 3, 0, 5, 50);
  EXPECT_TRUE(t.mouse(dbl, 3, 0, 5, 50));
  EXPECT_FALSE(t.mouse(up, 3, 0, 5, 50));
  EXPECT_FALSE(t.w.zoomed);
  EXPECT_FALSE(t.w.dragging);
  // Unzoomed, right presses and right double clicks do nothing; the wheel does nothing.
  EXPECT_FALSE(t.mouse(down, 3, 0, 5, 50));
  EXPECT_FALSE(t.w.dragging);
  EXPECT_FALSE(t.mouse(dbl, 3, 0, 5, 50));
  EXPECT_FALSE(t.mouse(down, 4, 0, 5, 50));
  EXPECT_FALSE(t.w.dragging);
}

TEST_F(ZoomOnPane, FullViewOfAwkwardData) {
  ASSERT_TRUE(kit::select_window(plot_pane));
  auto view_of = [](std::vector<float> y) {
    std::vector<float> x(y.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i + 1);
    WGZOOMPLOT w;
    w.x_points = x;
    w.y_points = y;
    w.points_set = true;
    w.draw_curves();
    return std::array<float, 4>{w.view_xmin, w.view_xmax, w.view_ymin, w.view_ymax};
  };
  const auto flat = view_of(std::vector<float>(10, 42.0F));
  EXPECT_FLOAT_EQ(flat[2], 41.5F);
  EXPECT_FLOAT_EQ(flat[3], 42.5F);
  const auto one = view_of({7.0F});
  EXPECT_FLOAT_EQ(one[0], 0.5F);
  EXPECT_FLOAT_EQ(one[1], 1.5F);
  EXPECT_TRUE(std::isfinite(one[2]) && one[3] > one[2]);
  std::vector<float> with_nan(100);
  for (int i = 0; i < 100; ++i)
    with_nan[static_cast<std::size_t>(i)] = static_cast<float>(i % 2 == 0 ? 10 : 20);
  with_nan[50] = std::numeric_limits<float>::quiet_NaN();
  with_nan[60] = std::numeric_limits<float>::infinity();
  const auto nan = view_of(with_nan);
  EXPECT_FLOAT_EQ(nan[2], 15.0F - 5.5F);
  EXPECT_FLOAT_EQ(nan[3], 15.0F + 5.5F);
  const auto all_nan = view_of(std::vector<float>(5, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FLOAT_EQ(all_nan[2], -0.5F);
  EXPECT_FLOAT_EQ(all_nan[3], 0.5F);
}

std::uint32_t pixel_at(const kit::Pixmap& p, int x, int y) {
  return p.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                static_cast<std::size_t>(x)] &
         0xFFFFFFU;
}

class PlotTest : public test::PanesTest {
protected:
  void SetUp() override {
    PanesTest::SetUp();
    plot.plot_window_id = plot_pane;
    plot.sheet = &sheet;
    sheet.pane_window = sheet_pane;
    sheet.init_sheet(static_cast<std::int32_t>(0xFFFE9FFF));
  }
  void TearDown() override {
    sheet.clear_sheet();
    PanesTest::TearDown();
  }
  void show(std::vector<ST_TRX_RECORD> recs) {
    records = std::move(recs);
    sheet.fill_sheet(std::span<ST_TRX_RECORD>(records));
    plot.set_plot_data(std::span<ST_TRX_RECORD>(records));
    plot.redraw_plot();
  }
  // Hands every queued message of the plot pane to the plot, as the main loop does.
  void run_plot_messages() {
    for (const auto& m : test::drain()) {
      if (m.window() == plot_pane) plot.plot_mouse(m.type, m);
    }
  }
  void pixel_of(double x, double y, int& px, int& py) {
    kit::select_window(plot_pane);
    kit::graphics_area(WGZOOMPLOT::plot_x1, WGZOOMPLOT::plot_y1, WGZOOMPLOT::plot_x2,
                       WGZOOMPLOT::plot_y2);
    kit::graphics_units(plot.zoom.view_xmin, plot.zoom.view_ymin, plot.zoom.view_xmax,
                        plot.zoom.view_ymax);
    kit::world_to_pixels(x, y, px, py);
  }
  void ctrl_click(int point, int keys = ctrl) {
    int px = 0, py = 0;
    pixel_of(point, plot.y_values[static_cast<std::size_t>(point - 1)], px, py);
    kit::user::mouse(plot_pane, down, 1, px, py, keys);
    kit::user::mouse(plot_pane, up, 1, px, py, keys);
    run_plot_messages();
  }
  std::vector<ST_TRX_RECORD> records;
  ST_DATASHEET sheet;
  ST_PLOT plot;
};

TEST_F(PlotTest, CurveAndMarkersAreDrawnAndTheInvertingModeRestores) {
  auto recs = make_readings(50);
  show(recs);
  plot.zoom.range_start = 10;
  plot.zoom.range_end = 40;
  plot.redraw_plot();
  int px = 0, py = 0;
  const auto pic = kit::graphics_picture();
  pixel_of(25.5, 50025.5, px, py);
  EXPECT_EQ(pixel_at(pic, px, py), 0x0000FFU);  // blue between points 25 and 26
  pixel_of(10, 50010, px, py);
  EXPECT_EQ(pixel_at(pic, px + 2, py + 2), 0xFF0000U);
  pixel_of(40, 50040, px, py);
  EXPECT_EQ(pixel_at(pic, px - 2, py - 2), 0x00FF00U);

  // A zoom-box cross-hair drawn and drawn again leaves the same bytes.
  const auto before = kit::graphics_picture();
  plot.zoom.select_area(plot_pane);  // resets; draw again for a clean picture
  plot.redraw_plot();
  const auto clean = kit::graphics_picture();
  kit::set_drawing_mode(kit::mode_invert);
  kit::set_colour(3355443);
  kit::draw_line(5, 50010, 30, 50040);
  EXPECT_NE(kit::graphics_picture().argb, clean.argb);
  kit::draw_line(5, 50010, 30, 50040);
  kit::set_drawing_mode(kit::mode_normal);
  EXPECT_EQ(kit::graphics_picture().argb, clean.argb);
  (void)before;
}

// Whether the picture holds a dark vertical run over rows [r1, r2) in one of columns [c1, c2),
// or (rows and columns swapped) a dark horizontal run.
bool dark_run(const kit::Pixmap& p, bool vertical, int c1, int c2, int r1, int r2) {
  for (int c = std::max(0, c1); c < c2; ++c) {
    bool all = true;
    for (int r = r1; r < r2 && all; ++r)
      all = (vertical ? pixel_at(p, c, r) : pixel_at(p, r, c)) == 0;
    if (all) return true;
  }
  return false;
}

// The axis lines are drawn at every pane size: the y axis at the right edge of its strip and the
// x axis at the top of its strip, whatever the fractions of 0.1 * width and 0.93 * height.
TEST_F(PlotTest, AxisLinesAtEveryPaneSize) {
  show(make_readings(50));
  std::set<int> widths, heights;
  for (int step = 0; step < 24; ++step) {
    kit::user::resize_main_window(1040, 640 + step, 520 + step);
    test::drain();
    plot.redraw_plot();
    const auto p = kit::graphics_picture();
    widths.insert(p.width);
    heights.insert(p.height);
    SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height));
    EXPECT_TRUE(dark_run(p, true, p.width / 20, p.width / 8, p.height / 5, p.height * 4 / 5));
    EXPECT_TRUE(dark_run(p, false, p.height * 9 / 10, p.height, p.width / 5, p.width * 9 / 10));
  }
  EXPECT_GE(widths.size(), 10U);
  EXPECT_GE(heights.size(), 10U);
}

// Axis labels are whole: the top y label, at the window's top edge, is moved down inside the
// window; the first x label, centred on the y axis, is not cut by the y axis strip.
TEST_F(PlotTest, AxisLabelsAreWhole) {
  ASSERT_TRUE(kit::select_window(plot_pane));
  // y from 0 to 2000/1.05: the full view ends exactly on the tick 2000.
  std::vector<float> x(20), y(20);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = static_cast<float>(i + 1);
    y[i] = static_cast<float>(i) * (2000.0F / 1.05F) / 19.0F;
  }
  WGZOOMPLOT w;
  w.x_points = x;
  w.y_points = y;
  w.points_set = true;
  w.draw_curves();
  ASSERT_FLOAT_EQ(w.view_ymax, 2000.0F);
  auto p = kit::graphics_picture();
  const int label_columns = p.width * 8 / 100;  // left of the tick marks
  int dark_on_top_rows = 0, dark_below = 0;
  for (int c = 0; c < label_columns; ++c) {
    for (int r = 0; r < 2; ++r) dark_on_top_rows += pixel_at(p, c, r) == 0;
    for (int r = 2; r < 16; ++r) dark_below += pixel_at(p, c, r) == 0;
  }
  EXPECT_EQ(dark_on_top_rows, 0);  // not cut at the top edge
  EXPECT_GT(dark_below, 10);       // but drawn

  // Zoomed to start on the tick 60: its label, drawn alone on a blank window with the axis
  // settings, has every dark pixel in the plot's picture too.
  w.zoomed = true;
  w.view_xmin = 60;
  w.view_xmax = 100;
  w.view_ymin = 0;
  w.view_ymax = 2000;
  w.draw_curves();
  p = kit::graphics_picture();
  kit::graphics_area(0, 0, 1, 1);
  kit::clear_area();
  kit::graphics_area(0, 0, 1, 0.07);
  const double s = 40.0 / 0.88;
  kit::graphics_units(60 - 0.1 * s, 0, 100 + 0.02 * s, 1000);
  kit::set_colour(0);
  kit::set_text_alignment(1, 0.0, 0, 1);
  kit::set_text_font(10, 11);
  kit::draw_text(60, 350, "60.0");
  const auto alone = kit::graphics_picture();
  int label = 0, lost = 0;
  for (int r = p.height * 93 / 100; r < p.height; ++r) {
    for (int c = 0; c < p.width * 15 / 100; ++c) {
      if (pixel_at(alone, c, r) != 0) continue;
      ++label;
      lost += pixel_at(p, c, r) != 0;
    }
  }
  EXPECT_GT(label, 10);
  EXPECT_EQ(lost, 0);
}

TEST(TickLabels, ValuesThatRoundToZeroShowNoMinus) {
  struct Case {
    double v;
    int decimals;
    const char* want;
  };
  for (const Case& c : {Case{-1e-15, 1, "0.0"}, Case{-0.04, 1, "0.0"}, Case{-4e-5, 4, "0.0000"},
                        Case{-0.5, 1, "-0.5"}, Case{12.25, 2, "12.25"}, Case{0.0, 3, "0.000"}})
    EXPECT_EQ(tick_label(c.v, c.decimals), c.want) << c.v << " with " << c.decimals;
}

// At 1024 x 768 the y labels end a clear gap short of their tick marks.
TEST_F(PlotTest, YLabelsStandClearOfTheirTicks) {
  kit::user::resize_main_window(1024, 768);
  test::drain();
  show(make_readings(50));
  const auto p = kit::graphics_picture();
  const int ticks = p.width * 85 / 1000;  // world 850 of the y axis band, a tenth of the width
  int dark = 0;
  for (int r = 0; r < p.height * 9 / 10; ++r) {
    for (int c = ticks - 3; c < ticks - 1; ++c) dark += pixel_at(p, c, r) == 0;
  }
  EXPECT_EQ(dark, 0) << "label pixels just left of the ticks in a picture of " << p.width;
}

TEST_F(PlotTest, ManyPointsInTheSplineStyleAreAPolylineWithMarkers) {
  show(make_readings(65537));
  plot.zoom.style = 2;
  plot.zoom.range_start = 30000;
  plot.zoom.range_end = -1;
  plot.redraw_plot();
  int px = 0, py = 0;
  pixel_of(30000, 80000, px, py);
  pixel_of(30000, plot.y_values[29999], px, py);
  EXPECT_EQ(pixel_at(kit::graphics_picture(), px + 3, py - 3), 0xFF0000U);
  // Fewer points in the spline style: no markers.
  show(make_readings(200));
  plot.zoom.style = 2;
  plot.zoom.range_start = 100;
  plot.redraw_plot();
  pixel_of(100, plot.y_values[99], px, py);
  EXPECT_NE(pixel_at(kit::graphics_picture(), px + 3, py - 3), 0xFF0000U);
}

TEST_F(PlotTest, InterpolationOfThePickedPoint) {
  struct Case {
    int n, channel, picked;
    double want;  // expected value of the picked record's channel
  };
  // Field of record i is 50000 + i, but record 3 is set to 0 to see the replacement.
  const Case cases[] = {
      {5, 11, 1, 50002},  // first: value of point 2
      {5, 11, 5, 50004},  // last: value of point 4
      {5, 11, 3, 50003},  // mean of points 2 and 4
      {5, 16, 3, 0.3},    // gradient: mean of 0.2 and 0.4
      {5, 13, 3, 0.3},    // Err: never interpolated (stays 0.3)
      {2, 11, 1, 50001},  // 2 points: nothing
  };
  for (const Case& c : cases) {
    auto recs = make_readings(c.n);
    if (c.n >= 3) {
      recs[2].Field = 0;
      recs[2].Grad = 9;
    }
    plot.channel = c.channel;
    show(recs);
    plot.selected_point = c.picked;
    plot.interpolate_selected();
    const ST_TRX_RECORD& r = records[static_cast<std::size_t>(c.picked - 1)];
    const double got = c.channel == 11   ? r.Field
                       : c.channel == 16 ? r.Grad
                                         : static_cast<double>(r.Err);
    EXPECT_NEAR(got, c.want, 1e-6)
        << "n " << c.n << " channel " << c.channel << " point " << c.picked;
    plot.interpolate_selected();  // twice: the same value
    const double again = c.channel == 11   ? r.Field
                         : c.channel == 16 ? r.Grad
                                           : static_cast<double>(r.Err);
    EXPECT_NEAR(again, c.want, 1e-6);
    if (c.channel == 11 && c.n >= 3) {
      EXPECT_FLOAT_EQ(plot.y_values[static_cast<std::size_t>(c.picked - 1)],
                      static_cast<float>(c.want));
      kit::select_window(sheet_pane);
      kit::dialog_select(sheet_dialog_id);
      EXPECT_EQ(kit::grid_get_cell(sheet_grid_id, sheet.grid_column_of(11), c.picked),
                ST_DATASHEET::cell_text(r, 11));
    }
  }
  plot.channel = 11;
}

TEST_F(PlotTest, EveryCtrlClickPicksItsPointAndMarksTheSheetRow) {
  show(make_readings(30));
  ctrl_click(10);
  EXPECT_EQ(plot.selected_point, 10);
  ctrl_click(20);
  EXPECT_EQ(plot.selected_point, 20);
  ASSERT_EQ(plot.zoom.range_start, 10);
  ASSERT_EQ(plot.zoom.range_end, 20);
  ctrl_click(10);  // leaves the range as it was, but is the user's pick
  EXPECT_EQ(plot.selected_point, 10);
  EXPECT_EQ(sheet.marked_row, 10);
  EXPECT_EQ(sheet.marked_col, sheet.grid_column_of(11));
  const auto before = records;
  records[9].Field = 0;
  plot.interpolate_selected();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i != 9) {
      EXPECT_EQ(records[i].Field, before[i].Field) << i;
    }
  }
  EXPECT_DOUBLE_EQ(records[9].Field, 50010.0);
  // An export of the whole window does not shift later picks.
  plot.export_plot(0);
  ctrl_click(15, ctrl | shift);
  EXPECT_EQ(plot.selected_point, 15);
}

TEST_F(PlotTest, HiddenChannelColumnBringsTheRowIntoViewOnly) {
  sheet.init_sheet(static_cast<std::int32_t>(0xFFFE9FFF & ~(1U << 15)));  // Grad hidden
  plot.channel = 16;
  show(make_readings(30));
  ctrl_click(12);
  EXPECT_EQ(plot.selected_point, 12);
  EXPECT_EQ(sheet.marked_col, -1);
  EXPECT_EQ(kit::grid_info(sheet_grid_id, kit::grid_current_row), 12);
  plot.channel = 11;
}

TEST_F(PlotTest, SavingThePicture) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("trx-plot-save-" + std::to_string(::getpid()));
  fs::remove_all(dir);  // a crashed run with the same process id may have left it
  fs::create_directories(dir);
  auto head = [](const fs::path& p, std::size_t n) {
    std::ifstream f(p, std::ios::binary);
    std::string s(n, '\0');
    f.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<std::size_t>(f.gcount()));
    return s;
  };
  // No line on show: no dialog.
  plot.export_plot(1);
  EXPECT_TRUE(prompter.file_requests.empty());

  show(make_readings(40));
  struct Case {
    std::string answer;
    int filter;
    std::string file;
    std::string magic;
  };
  const Case cases[] = {
      {"t.bmp", 1, "t.bmp", "BM"},       {"t.png", 3, "t.png", "\x89PNG"},
      {"t.jpg", 3, "t.jpg", "\xFF\xD8"}, {"t.JPEG", 3, "t.JPEG", "\xFF\xD8"},
      {"t.xyz", 3, "t.xyz", "\x89PNG"},  {"t", 3, "t.png", "\x89PNG"},
  };
  for (const Case& c : cases) {
    prompter.file_answers.push_back({true, {(dir / c.answer).string()}, c.filter});
    plot.export_plot(1);
    EXPECT_EQ(head(dir / c.file, c.magic.size()), c.magic) << c.answer;
  }
  // PCX: the decoded pixels are the pane's picture.
  prompter.file_answers.push_back({true, {(dir / "t.PCX").string()}, 2});
  plot.export_plot(1);
  {
    std::ifstream f(dir / "t.PCX", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GT(bytes.size(), 128U);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 5);
    int w = 0, h = 0;
    std::vector<std::uint32_t> rgb;
    ASSERT_TRUE(kit::decode_pcx(bytes, w, h, rgb));
    kit::select_window(plot_pane);
    const auto pic = kit::graphics_picture();
    ASSERT_EQ(w, pic.width);
    ASSERT_EQ(h, pic.height);
    for (std::size_t i = 0; i < rgb.size(); ++i)
      ASSERT_EQ(rgb[i] & 0xFFFFFFU, pic.argb[i] & 0xFFFFFFU) << i;
  }
  // Cancel: no file, no message.
  const auto files_before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  prompter.file_answers.push_back({false, {}, 1});
  plot.export_plot(1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), files_before);
  // An unwritable folder: a message naming the file, no file.
  const std::string bad = (dir / "missing-folder" / "x.png").string();
  prompter.file_answers.push_back({true, {bad}, 3});
  const auto boxes = prompter.boxes.size();
  plot.export_plot(1);
  ASSERT_EQ(prompter.boxes.size(), boxes + 1);
  EXPECT_NE(prompter.boxes.back().text.find(bad), std::string::npos);
  EXPECT_FALSE(fs::exists(bad));
  fs::remove_all(dir);
}

TEST_F(PlotTest, ClipboardHoldsThePaneAsShownZoomedIncluded) {
  show(make_readings(40));
  plot.zoom.zoomed = true;
  plot.zoom.view_xmin = 10;
  plot.zoom.view_xmax = 20;
  plot.redraw_plot();
  plot.export_plot(0);
  kit::select_window(plot_pane);
  const auto pic = kit::graphics_picture();
  const QImage clip = QGuiApplication::clipboard()->image();
  ASSERT_EQ(clip.width(), pic.width);
  ASSERT_EQ(clip.height(), pic.height);
  const QImage rgb = clip.convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      if ((rgb.pixel(x, y) & 0xFFFFFFU) != pixel_at(pic, x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(PlotTest, NewDataOrChannelClearsRangeAndZoomStyleKeepsThem) {
  show(make_readings(40));
  plot.zoom.range_start = 3;
  plot.zoom.range_end = 9;
  plot.zoom.zoomed = true;
  plot.zoom.style = 2;
  plot.redraw_plot();
  EXPECT_EQ(plot.zoom.range_start, 3);
  EXPECT_TRUE(plot.zoom.zoomed);
  plot.channel = 16;
  plot.set_plot_data(std::span<ST_TRX_RECORD>(records));
  EXPECT_EQ(plot.zoom.range_start, -1);
  EXPECT_EQ(plot.zoom.range_end, -1);
  EXPECT_FALSE(plot.zoom.zoomed);
  EXPECT_FLOAT_EQ(plot.y_values[4], 0.5F);
  plot.channel = 11;
}

}  // namespace
}  // namespace trx

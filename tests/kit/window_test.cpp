// The main window (menus, accelerators, tool bar, status bar, panes) and the graphics windows
// with image saving.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/dialog.hpp"
#include "kit/graphics.hpp"
#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "kit/message.hpp"
#include "kit/pcx.hpp"
#include "kit/user_input.hpp"
#include "tests/kit/kit_test_util.hpp"

using namespace kit_test;
namespace fs = std::filesystem;

namespace {

// Builds the main window's declaration with four pop-ups. The second one, Data Sheet, is declared
// grey and holds a sub-pop-up, and Field and English start ticked. The tool-bar strip is filled
// with the single colour 0xFF336699, so every button's icon shows it, which
// GreyedToolBarIconsLookGreyed checks at the middle pixel.
kit::MainWindowDecl test_window() {
  kit::MainWindowDecl d;
  d.title = "TRX-Flux Main Window";
  d.menu.items = {
      {.id = 40031,
       .text = "&File",
       .prompt = "File IO",
       .children = {{.id = 40005,
                     .text = "&Open *.RHM && *.trx file(s)...\tF3",
                     .prompt = "open *.TRX file(s)"},
                    {.separator = true},
                    {.id = 40007, .text = "E&xit\tF12", .prompt = "exit program"}}},
      {.id = 40003,
       .text = "&Data Sheet",
       .children = {{.id = 40019, .text = "&Save change\tF5"},
                    {.id = 40020,
                     .text = "&Remove point(s)",
                     .children = {{.id = 40026, .text = "&Selected"}}}},
       .grey = true},
      {.id = 40016,
       .text = "&Graphe Plot",
       .children = {{.id = 40043, .text = "Field", .ticked = true},
                    {.id = 40040, .text = "Gradient"}}},
      {.id = 40002,
       .text = "&Language",
       .children = {{.id = 40033, .text = "English", .ticked = true}}},
  };
  // 40006 stands in no menu, so Ctrl+S names a command that has no menu item.
  d.accelerators = {{"F3", 40005}, {"F5", 40019}, {"Ctrl+S", 40006}};
  d.toolbar.commands = {40038, 40005, 0, 40102};
  d.toolbar.strip.width = 96;
  d.toolbar.strip.height = 32;
  d.toolbar.strip.argb.assign(96 * 32, 0xFF336699u);
  return d;
}

// Keeps only the command messages from a drain and drops whatever else the kit posted.
std::vector<kit::Message> commands() {
  std::vector<kit::Message> out;
  for (const auto& m : drain()) {
    if (m.type == kit::msg_command) out.push_back(m);
  }
  return out;
}

class WindowTest : public ::testing::Test {
protected:
  // Clears messages left by earlier tests and then lays out the panes. A side-by-side split puts
  // dialog 105 in one pane, and the other pane is split stacked into the sheet pane with dialog
  // 104 and the plot. The final drain empties the queue so each test sees only its own messages.
  void SetUp() override {
    kit::clear_kit_messages();
    kit::open_main_window(test_window());
    const auto left_right = kit::window_split(kit::main_window_id, kit::split_side_by_side, 105);
    tree_pane = left_right.first;
    ASSERT_TRUE(kit::select_window(left_right.second));
    const auto top_bottom = kit::window_split(left_right.second, kit::split_stacked, 104);
    sheet_pane = top_bottom.first;
    plot = top_bottom.second;
    drain();
  }
  void TearDown() override {
    kit::close_main_window();
    kit::clear_kit_messages();
  }
  int tree_pane = -1, sheet_pane = -1, plot = -1;
};

TEST_F(WindowTest, PanesHoldTheTreeTheSheetAndTheGraphics) {
  // These are the window ids as the splits hand them out: tree 1, sheet 3, plot 4.
  EXPECT_EQ(tree_pane, 1);
  EXPECT_EQ(sheet_pane, 3);
  EXPECT_EQ(plot, 4);
  EXPECT_TRUE(kit::dialog_loaded(105));
  EXPECT_TRUE(kit::dialog_loaded(104));
  ASSERT_TRUE(kit::select_window(tree_pane));
  EXPECT_EQ(kit::current_dialog(), 105);
  EXPECT_EQ(kit::tree_selected(1014), 40008);
  ASSERT_TRUE(kit::select_window(plot));
  EXPECT_EQ(kit::current_window(), plot);
  EXPECT_GT(kit::graphics_picture().width, 10);
}

TEST_F(WindowTest, CommandsFromMenusAcceleratorsAndGreyPopups) {
  // trigger_accelerator reports true for both keys, but only F3's command reaches the queue.
  // trigger_command, by contrast, returns false when its item is blocked, as shown below.
  EXPECT_TRUE(kit::trigger_accelerator("F3"));
  EXPECT_TRUE(kit::trigger_accelerator("F5"));  // 40019 sits in the grey "Data Sheet": blocked
  auto got = commands();
  ASSERT_EQ(got.size(), 1u);
  // Commands from menus and accelerators carry the main window's id in rec[0] and the command id
  // in rec[1].
  EXPECT_EQ(got[0].rec[0], kit::main_window_id);
  EXPECT_EQ(got[0].rec[1], 40005);
  // Enabling the grey pop-up lets both its item and its sub-pop-up's item through. Greying the
  // sub-pop-up 40020 then blocks its item 40026, and greying item 40007 blocks that item too.
  kit::menu_set_state(40003, kit::menu_enabled, 1);
  EXPECT_TRUE(kit::trigger_command(40019));
  EXPECT_TRUE(kit::trigger_command(40026));  // in a sub-pop-up
  kit::menu_set_state(40020, kit::menu_enabled, 0);
  EXPECT_FALSE(kit::trigger_command(40026));
  kit::menu_set_state(40007, kit::menu_enabled, 0);
  EXPECT_FALSE(kit::trigger_command(40007));
  got = commands();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].rec[1], 40019);
  EXPECT_EQ(got[1].rec[1], 40026);
  EXPECT_EQ(kit::menu_get_state(40003, kit::menu_enabled), 1);
  EXPECT_EQ(kit::menu_get_state(40020, kit::menu_enabled), 0);
}

TEST_F(WindowTest, TicksTextsPromptsInsertedItemsAndTips) {
  // Ticks are kept per item: ticking 40040 does not clear 40043, so the test clears it itself.
  EXPECT_EQ(kit::menu_get_state(40043, kit::menu_ticked), 1);
  kit::menu_set_state(40043, kit::menu_ticked, 0);
  kit::menu_set_state(40040, kit::menu_ticked, 1);
  EXPECT_EQ(kit::menu_get_state(40043, kit::menu_ticked), 0);
  EXPECT_EQ(kit::menu_get_state(40040, kit::menu_ticked), 1);
  EXPECT_EQ(kit::menu_text(40005), "&Open *.RHM && *.trx file(s)...\tF3");
  kit::menu_set_text(40005, "&Oeffnen...\tF3");
  EXPECT_EQ(kit::menu_text(40005), "&Oeffnen...\tF3");
  // The fourth argument is the item's prompt, as MenuPromptsShowInTheStatusBarUnderThePointer
  // shows, and 49902 goes after the newly inserted 49901.
  kit::menu_insert_after(40033, 49901, "Deutsch - TRX_Lang_de.dll", "Deutsch");
  kit::menu_insert_after(49901, 49902, "Nederlands - TRX_Lang_nl.dll", "Nederlands");
  // The separator goes directly after English, ahead of the items that were inserted after it.
  kit::menu_insert_separator_after(40033);
  kit::Pixmap off{24, 24, std::vector<std::uint32_t>(24 * 24, 0xFFFF0000u)};
  kit::Pixmap on{24, 24, std::vector<std::uint32_t>(24 * 24, 0xFF00FF00u)};
  kit::menu_set_bitmaps(49901, off, on);
  EXPECT_EQ(kit::menu_text(49902), "Nederlands - TRX_Lang_nl.dll");
  // An inserted item posts its command like a declared one.
  EXPECT_TRUE(kit::trigger_command(49902));
  const auto got = commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].rec[1], 49902);
  EXPECT_EQ(kit::menu_get_state(49902, kit::menu_ticked), 0);  // the program moves ticks
  kit::toolbar_set_tip(40005, "Open .TRX file(s)");
  EXPECT_EQ(kit::toolbar_tip(40005), "Open .TRX file(s)");
  kit::status_set_text(1, "Ready");
  EXPECT_EQ(kit::status_text(1), "Ready");
}

// The prompt of the item under the pointer stands in the status bar: an item, a sub-pop-up, an
// item of it, an inserted item, and prompts the program changed.
TEST_F(WindowTest, MenuPromptsShowInTheStatusBarUnderThePointer) {
  kit::menu_set_state(40003, kit::menu_enabled, 1);
  kit::menu_set_prompt(40020, "remove points");
  kit::menu_set_prompt(40026, "remove the selected points");
  kit::menu_insert_after(40033, 49901, "Deutsch - TRX_Lang_de.dll", "Deutsch");
  const std::vector<std::pair<int, std::string>> cases = {
      {40007, "exit program"},  {40005, "open *.TRX file(s)"},
      {40020, "remove points"}, {40026, "remove the selected points"},
      {49901, "Deutsch"},
  };
  // Each hover is followed by a drain so the status bar is updated before it is read, and the
  // menus are closed before the next item is hovered.
  for (const auto& [id, prompt] : cases) {
    kit::user::hover_menu_item(id);
    drain();
    EXPECT_EQ(kit::user::status_bar_message(), prompt) << id;
    kit::user::close_menus();
  }
}

// At the size of a 1600x1000 screen's window the tree pane takes at most a quarter of the width
// and the rest goes to the sheet and the plot.
TEST_F(WindowTest, TheTreePaneTakesAtMostAQuarterOfTheWidth) {
  // The drain lets the panes lay out. whole - right is the tree pane plus the split handle, so if
  // whole is 1280 it may be at most 320 + 8 = 328.
  kit::user::resize_main_window(1280, 800);
  drain();
  const int whole = kit::user::window_width(kit::main_window_id);
  const int right = kit::user::window_width(plot);
  ASSERT_GT(whole, 1000);
  EXPECT_LE(whole - right, whole / 4 + 8) << whole << " " << right;  // the handle is a few pixels
  EXPECT_GT(whole - right, 40);                                      // the tree is still there
}

// A greyed tool-bar button looks greyed whatever the style: its picture is without colour and
// much paler than the enabled one.
TEST_F(WindowTest, GreyedToolBarIconsLookGreyed) {
  // Greying the menu item greys the tool-bar button with the same command, and the drain lets the
  // button repaint.
  kit::menu_set_state(40005, kit::menu_enabled, 0);
  drain();
  const kit::Pixmap on = kit::user::toolbar_button_picture(40038);
  const kit::Pixmap off = kit::user::toolbar_button_picture(40005);
  ASSERT_GT(on.width, 16);
  ASSERT_EQ(on.width, off.width);
  ASSERT_EQ(on.height, off.height);
  // The middle pixel is inside the icon on both buttons.
  const auto mid = [](const kit::Pixmap& p) {
    return p.argb[static_cast<std::size_t>(p.height / 2 * p.width + p.width / 2)];
  };
  // Chroma is the spread between the largest and smallest channel: 0x336699 gives 0x99 - 0x33 =
  // 102, and a pure grey gives 0.
  const auto chroma = [](std::uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return std::max({r, g, b}) - std::min({r, g, b});
  };
  EXPECT_EQ(mid(on) & 0xFFFFFFu, 0x336699u);
  // Brightness uses weights 11, 16 and 5, which add up to 32. For 0x336699 this is (51*11 + 102*16
  // + 153*5) / 32 = 2958 / 32 = 92 in integer division.
  const auto grey = [](std::uint32_t c) {
    return static_cast<int>((((c >> 16) & 0xFF) * 11 + ((c >> 8) & 0xFF) * 16 + (c & 0xFF) * 5) /
                            32);
  };
  const int background = grey(on.argb[0]);  // the button's corner
  // A greyed icon with a chroma below 24 counts as without colour.
  EXPECT_LT(chroma(mid(off)), 24) << std::hex << mid(off);
  // Paler: at most half as far from the background as the enabled picture.
  EXPECT_LE(std::abs(grey(mid(off)) - background) * 2, std::abs(grey(mid(on)) - background))
      << std::hex << mid(on) << " " << mid(off) << " on " << on.argb[0];
}

TEST_F(WindowTest, ClosingTheMainWindowOnlyAsks) {
  // The user's close only posts msg_close_request, and the window stays open until the program
  // closes it.
  kit::user::close_main_window();
  const auto msgs = drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].type, kit::msg_close_request);
  EXPECT_TRUE(kit::main_window_open());
}

TEST_F(WindowTest, ADialogOverTheMainWindowHearsNothingOfThePanes) {
  // Three messages are queued before the dialog runs: one for the tree pane's dialog 105, a click
  // on the plot, and the dialog's own OK press. Only the OK press reaches the handler, and the two
  // messages for the panes are dropped.
  register_test_dialogs();
  kit::Record press{};
  press[0] = 105;
  press[1] = 1015;
  kit::post_kit_message(kit::msg_push_button, press);  // "Show" of the tree pane: dropped
  kit::Record click{};
  click[0] = plot;
  click[1] = 1;
  kit::post_kit_message(kit::msg_mouse_down, click);  // a click on the plot: dropped
  kit::Record own{};
  own[0] = all_kinds_dialog;
  own[1] = ok;
  kit::post_kit_message(kit::msg_push_button, own);
  std::vector<int> seen;
  kit::DialogRun run;
  run.id = all_kinds_dialog;
  run.parent_id = 105;
  // The user closes the main window while the dialog runs, and that request stays queued; it is
  // what the drain after the run finds.
  run.after_show = [] {
    kit::user::close_main_window();
  };  // a close request waits for the main loop
  run.handler = [&](const kit::Message& m) {
    seen.push_back(m.window());
    // Returning true ends the run, and only this dialog's OK press does so.
    return m.type == kit::msg_push_button && m.value(1) == ok;
  };
  ASSERT_TRUE(kit::run_dialog(run));
  EXPECT_EQ(seen, std::vector<int>{all_kinds_dialog});
  // After the run, the parent dialog is current again.
  EXPECT_EQ(kit::current_dialog(), 105);
  const auto rest = drain();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].type, kit::msg_close_request);
}

TEST_F(WindowTest, ADialogTakenDownWithTheMainWindowFiltersNoMore) {
  register_test_dialogs();
  // close_main_window unloads the dialog shown over it, and after that a posted command passes
  // through the queue without filtering.
  ASSERT_TRUE(kit::dialog_load(all_kinds_dialog));
  kit::dialog_show();
  kit::close_main_window();
  EXPECT_FALSE(kit::dialog_loaded(all_kinds_dialog));
  kit::Record r{};
  // rec[0] is left at 0, yet the message still comes out of the drain with its command id.
  r[1] = 40007;
  kit::post_kit_message(kit::msg_command, r);
  const auto msgs = drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].rec[1], 40007);
}

TEST_F(WindowTest, MouseMessagesCarryWorldCoordinates) {
  ASSERT_TRUE(kit::select_window(plot));
  // The world coordinates span the whole picture, x from 0 to 1000 and y from 0 to 500. A press at
  // pixel (width/2, height/4) maps to x 500 and, with y growing upward, to y = 500 - 500/4 = 375,
  // within one pixel's worth of world units.
  kit::graphics_area(0, 0, 1, 1);
  kit::graphics_units(0, 0, 1000, 500);
  const auto pic = kit::graphics_picture();
  // Button-up messages only arrive while this type is switched on, and it is on just for the
  // release that follows.
  kit::enable_message_type(kit::msg_mouse_up, true);
  kit::user::mouse(plot, kit::msg_mouse_down, 1, pic.width / 2, pic.height / 4, 1);
  kit::user::mouse(plot, kit::msg_mouse_up, 3, pic.width / 2, pic.height / 4, 3);
  kit::enable_message_type(kit::msg_mouse_up, false);
  kit::user::mouse(plot, kit::msg_mouse_up, 1, 1, 1);  // switched off: nothing
  const auto msgs = drain();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].type, kit::msg_mouse_down);
  EXPECT_EQ(msgs[0].rec[0], plot);
  EXPECT_EQ(msgs[0].rec[1], 1);
  EXPECT_EQ(msgs[0].rec[2], 1);  // Ctrl
  EXPECT_NEAR(msgs[0].world_x(), 500.0, 1000.0 / pic.width + 1e-3);
  EXPECT_NEAR(msgs[0].world_y(), 375.0, 500.0 / pic.height + 1e-3);
  // rec[5] holds the pixel x alongside the world coordinates.
  EXPECT_EQ(msgs[0].rec[5], pic.width / 2);
  EXPECT_EQ(msgs[1].type, kit::msg_mouse_up);
  EXPECT_EQ(msgs[1].rec[1], 3);
  EXPECT_EQ(msgs[1].rec[2], 3);  // Ctrl + Shift

  // The release of a quick click can come before its press is handled, while button-up
  // messages are still off: it waits, and counts once the press's handler switches them on.
  kit::user::mouse(plot, kit::msg_mouse_down, 1, 10, 10, 0);
  kit::user::mouse(plot, kit::msg_mouse_up, 1, 10, 10, 0);
  kit::Message m;
  ASSERT_TRUE(kit::poll_kit_message(m));
  EXPECT_EQ(m.type, kit::msg_mouse_down);
  kit::enable_message_type(kit::msg_mouse_up, true);
  ASSERT_TRUE(kit::poll_kit_message(m));
  EXPECT_EQ(m.type, kit::msg_mouse_up);
  kit::enable_message_type(kit::msg_mouse_up, false);
  // The held release is delivered only once, and the earlier release made while the type was off
  // and no press was pending never arrives.
  EXPECT_TRUE(drain().empty());
}

TEST_F(WindowTest, DrawingInWorldCoordinatesAndTheInvertingMode) {
  ASSERT_TRUE(kit::select_window(plot));
  // The area leaves 10% on the left, 2% on the right and 7% of the height at the bottom. World
  // (1,100) is therefore the area's top-left at pixel (0.1w, 0), and (11,0) its bottom-right at
  // (0.98w, 0.93h).
  kit::graphics_area(0.1, 0.07, 0.98, 1.0);
  kit::graphics_units(1, 0, 11, 100);
  int px = 0, py = 0;
  kit::world_to_pixels(1, 100, px, py);
  const auto w = kit::graphics_picture().width;
  const auto h = kit::graphics_picture().height;
  EXPECT_NEAR(px, 0.1 * w, 1);
  EXPECT_NEAR(py, 0, 1);
  kit::world_to_pixels(11, 0, px, py);
  EXPECT_NEAR(px, 0.98 * w, 1);
  EXPECT_NEAR(py, 0.93 * h, 1);

  kit::clear_area();
  kit::set_colour(255);  // red
  // The marker reaches 3 pixels from its centre, (px+3, py+3) included, and px+4 is background, so
  // the marker is 7 pixels wide.
  kit::draw_marker(6, 50);
  kit::world_to_pixels(6, 50, px, py);
  auto pic = kit::graphics_picture();
  // Reads one pixel's colour, without alpha, from whatever picture pic currently holds.
  auto at = [&](int x, int y) {
    return pic.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) +
                    static_cast<std::size_t>(x)] &
           0xFFFFFFu;
  };
  EXPECT_EQ(at(px, py), 0xFF0000u);
  EXPECT_EQ(at(px + 3, py + 3), 0xFF0000u);
  EXPECT_EQ(at(px + 4, py), 0xFFFFFFu);  // 7 pixels wide

  const float xs[] = {1, 3, 5, 7, 9, 11};
  const float ys[] = {10, 80, 20, 90, 30, 60};
  kit::set_colour(16711680);
  kit::draw_smooth_curve(xs, ys);
  kit::draw_polyline(xs, ys);
  kit::set_text_alignment(1, 0.0, 0, 1);
  kit::draw_text(6, 5, "12.5");
  // Takes a snapshot of the curves, the polyline and the label before the inverting lines are
  // drawn.
  const auto before = kit::graphics_picture();
  // In inverting mode, a line drawn twice over the same pixels gives the picture back. The
  // vertical line crosses the horizontal one, and the check shows that their crossing is restored
  // as well.
  kit::set_drawing_mode(kit::mode_invert);
  kit::set_colour(2236962);
  kit::draw_line(1, 50, 11, 50);
  kit::draw_line(6, 0, 6, 100);
  EXPECT_NE(kit::graphics_picture().argb, before.argb);
  kit::draw_line(1, 50, 11, 50);
  kit::draw_line(6, 0, 6, 100);
  EXPECT_EQ(kit::graphics_picture().argb, before.argb);  // drawn twice: restored
  kit::set_drawing_mode(kit::mode_normal);

  // A right-aligned label anchored near the left edge is moved inside the window whole.
  kit::graphics_area(0, 0, 1, 1);
  kit::graphics_units(0, 0, 1000, 1000);
  kit::clear_area();
  kit::set_colour(0);
  kit::set_text_alignment(2, 0.0, 0, 1);
  kit::draw_text(5, 500, "47900.0");
  pic = kit::graphics_picture();
  // Scans columns from left to right and records the first and last column that hold any pixel
  // that is not white.
  int first_ink = -1, last_ink = -1;
  for (int x = 0; x < pic.width; ++x) {
    for (int y = 0; y < pic.height; ++y) {
      if (at(x, y) != 0xFFFFFFu) {
        if (first_ink < 0) first_ink = x;
        last_ink = x;
        break;
      }
    }
  }
  ASSERT_GE(first_ink, 0);
  EXPECT_GT(last_ink - first_ink, 30);  // seven characters, not the last one or two
}

TEST_F(WindowTest, PicturesSavedByExtensionAndToTheClipboard) {
  ASSERT_TRUE(kit::select_window(plot));
  kit::graphics_area(0, 0, 1, 1);
  kit::graphics_units(0, 0, 1, 1);
  kit::clear_area();
  kit::set_colour(65280);
  kit::draw_line(0, 0, 1, 1);
  kit::set_colour(255);
  kit::draw_marker(0.5, 0.5);
  const auto pic = kit::graphics_picture();
  // The files go to TRX_TEST_OUTPUT_DIR when it is set, otherwise to the temporary folder, and
  // they are not removed.
  const fs::path dir =
      fs::path(std::getenv("TRX_TEST_OUTPUT_DIR") ? std::getenv("TRX_TEST_OUTPUT_DIR")
                                                  : fs::temp_directory_path().c_str());
  struct Case {
    const char* name;
    std::string magic;
  };
  // The format follows the extension without regard to case, and an unknown extension, .dat, is
  // written as PNG. Each file is checked by its first bytes.
  const Case cases[] = {{"kit_plot.BMP", "BM"},        {"kit_plot.png", "\x89PNG"},
                        {"kit_plot.JPeG", "\xFF\xD8"}, {"kit_plot.jpg", "\xFF\xD8"},
                        {"kit_plot.dat", "\x89PNG"},   {"kit_plot.Pcx", "\x0A\x05"}};
  for (const auto& c : cases) {
    const fs::path file = dir / c.name;
    std::string error;
    ASSERT_TRUE(kit::save_image(file.string(), &error)) << c.name << ": " << error;
    std::ifstream in(file, std::ios::binary);
    std::string head(c.magic.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, c.magic) << c.name;
  }
  // The PCX file reads back with its header and every pixel.
  std::ifstream in(dir / "kit_plot.Pcx", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 128u);
  // The header's numbers are little-endian byte pairs, and bytes 8-9 and 10-11 hold the largest x
  // and y, so a picture w pixels wide stores w - 1.
  EXPECT_EQ(bytes[65], 3);                               // three colour planes
  EXPECT_EQ(bytes[8] | (bytes[9] << 8), pic.width - 1);  // x max
  EXPECT_EQ(bytes[10] | (bytes[11] << 8), pic.height - 1);
  EXPECT_EQ((bytes[66] | (bytes[67] << 8)) % 2, 0);  // even bytes per line
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(kit::decode_pcx(bytes, w, h, px));
  ASSERT_EQ(w, pic.width);
  ASSERT_EQ(h, pic.height);
  // Decoding gives back every pixel of the plot, compared without alpha.
  for (std::size_t i = 0; i < px.size(); ++i)
    ASSERT_EQ(px[i] & 0xFFFFFFu, pic.argb[i] & 0xFFFFFFu) << i;
  // A blank name copies to the clipboard.
  ASSERT_TRUE(kit::save_image("  "));
  const QImage clip = QGuiApplication::clipboard()->image();
  ASSERT_EQ(clip.width(), pic.width);
  EXPECT_EQ(
      clip.pixel(pic.width / 2, pic.height / 2) & 0xFFFFFFu,
      pic.argb[static_cast<std::size_t>(pic.height / 2) * static_cast<std::size_t>(pic.width) +
               static_cast<std::size_t>(pic.width / 2)] &
          0xFFFFFFu);
  // A folder that does not exist: an error, no success.
  std::string error;
  EXPECT_FALSE(kit::save_image((dir / "no/such/folder/x.png").string(), &error));
  EXPECT_FALSE(error.empty());
}

// Each choice opens the pop-up again below the push button, and choosing an item toggles its tick.
// Checkable 901 goes from 0 to 1, 902, declared ticked, goes from 1 to 0, and plain 903 stays at
// 0. The commands come with the dialog's id in rec[0].
TEST(PopupMenu, BelowAControlWithCheckItemsToggledAndRead) {
  register_test_dialogs();
  kit::clear_kit_messages();
  kit::MenuDecl menu{.id = 900,
                     .items = {{.id = 901, .text = "T0 from table", .checkable = true},
                               {.id = 902, .text = "Header", .ticked = true},
                               {.id = 903, .text = "OK"}}};  // a plain item: never ticked
  kit::define_popup_menu(menu);
  ASSERT_TRUE(kit::dialog_load(all_kinds_dialog));
  kit::dialog_show();
  kit::popup_menu_below(900, push);
  kit::user::choose_popup_item(901);
  kit::popup_menu_below(900, push);
  kit::user::choose_popup_item(902);
  kit::popup_menu_below(900, push);
  kit::user::choose_popup_item(903);
  std::vector<int> got;
  for (const auto& m : drain()) {
    if (m.type == kit::msg_command && m.rec[0] == all_kinds_dialog) got.push_back(m.rec[1]);
  }
  EXPECT_EQ(got, (std::vector<int>{901, 902, 903}));
  EXPECT_EQ(kit::menu_get_state(901, kit::menu_ticked), 1);
  EXPECT_EQ(kit::menu_get_state(902, kit::menu_ticked), 0);
  EXPECT_EQ(kit::menu_get_state(903, kit::menu_ticked), 0);
  kit::menu_set_state(901, kit::menu_ticked, 0);
  EXPECT_EQ(kit::menu_get_state(901, kit::menu_ticked), 0);
  kit::dialog_unload(all_kinds_dialog);
}

TEST(Pcx, DamagedFilesAreRefused) {
  const std::vector<std::uint32_t> rgb = {0x112233, 0x445566, 0xC0C0C0,
                                          0xFFFFFF, 0xFFFFFF, 0x000000};
  const auto good = kit::encode_pcx(3, 2, rgb);
  int w = 0, h = 0;
  std::vector<std::uint32_t> out;
  ASSERT_TRUE(kit::decode_pcx(good, w, h, out));
  for (std::size_t i = 0; i < rgb.size(); ++i)
    EXPECT_EQ(out[i] & 0xFFFFFFu, rgb[i]) << i;  // values of 0xC0 and up survive the runs
  EXPECT_TRUE(kit::encode_pcx(0, 2, rgb).empty());
  EXPECT_TRUE(kit::encode_pcx(3, 5, rgb).empty());  // fewer pixels than the size says
  auto truncated = good;
  truncated.resize(truncated.size() - 3);
  EXPECT_FALSE(kit::decode_pcx(truncated, w, h, out));
  auto huge = good;
  huge[8] = 0xFF;
  huge[9] = 0xFF;  // 65536 wide, with bytes per line too small
  EXPECT_FALSE(kit::decode_pcx(huge, w, h, out));
  // 100 bytes are fewer than the format's 128-byte header.
  EXPECT_FALSE(kit::decode_pcx(std::vector<std::uint8_t>(100, 10), w, h, out));
}

}  // namespace

// A random walk of 20000 points is drawn once as a single polyline and once as 19999 two-point
// polylines, and the two pictures are compared pixel by pixel. With x running from 1 to 20000 over
// a plot a few hundred pixels wide, each pixel column gets many points.
TEST_F(WindowTest, ManyPointsPerPixelColumnPaintAsEverySegmentWould) {
  ASSERT_TRUE(kit::select_window(plot));
  const int n = 20000;
  std::vector<float> xs(n), ys(n);
  // A fixed seed for a linear congruential generator gives both drawings the same data on every
  // run.
  std::uint32_t seed = 12345;
  float v = 50;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525U + 1013904223U;
    // seed >> 24 lies between 0 and 255, so each step runs from (0 - 128)/64 = -2 up to (255 -
    // 128)/64 = 1.984.
    v += static_cast<float>(static_cast<int>(seed >> 24) - 128) / 64.0F;
    xs[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    ys[static_cast<std::size_t>(i)] = v;
  }
  // Each drawing starts from a cleared picture with the same area, units and colour, so only the
  // polyline calls differ.
  auto draw = [&](bool whole) {
    kit::graphics_area(0, 0, 1, 1);
    kit::clear_area();
    kit::graphics_units(1, -100, n, 200);
    kit::set_colour(16711680);
    if (whole) {
      kit::draw_polyline(xs, ys);
    } else {
      for (int i = 0; i + 1 < n; ++i) {
        kit::draw_polyline(std::span<const float>(xs).subspan(static_cast<std::size_t>(i), 2),
                           std::span<const float>(ys).subspan(static_cast<std::size_t>(i), 2));
      }
    }
    return kit::graphics_picture();
  };
  const auto a = draw(true), b = draw(false);
  int diff = 0;
  // Counts the pixels that differ in any channel or in alpha.
  for (std::size_t i = 0; i < a.argb.size(); ++i) diff += a.argb[i] != b.argb[i];
  // Qt's rasteriser joins segments of one polyline a little differently from separate lines
  // (a few hundred pixels for the whole curve unreduced); the reduced curve stays within a few,
  // how many depending on the plot's width as the panes lay it out (2 at 510 pixels, 10 at 477).
  // A column that lost its lowest or highest point would differ by far more.
  EXPECT_LE(diff, 16) << "plot width " << a.width;
}

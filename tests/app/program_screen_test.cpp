// TRX-Flux itself, started as a process on an X screen of 1024 x 768 (a virtual X server of each
// test's own, no window manager) with the font setting of a desktop (QT_FONT_DPI), and driven by
// keys as a user drives it. A probe loaded into the program (kit/label_probe.cpp, a Qt plugin no
// program links) reports what its line tree shows; the X server says where its window is.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_process.hpp"

namespace trx {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::screen_height;
using test::screen_width;
using test::WaitFor;
using test::XvfbDisplay;

// A text data file of survey lines 1 to n, one reading each ("L: 00001  - 1 Points").
void write_one_reading_lines(const fs::path& file, int n) {
  std::ofstream out(file);
  out << "M       Date     Time mSec  Line    Pos     Latitude    Longitude        GPS_X        "
         "GPS_Y    GPS_Z      Field   Err A   D       Grad Note\n";
  for (int line = 1; line <= n; ++line) {
    out << "S 07.03.2019 10:15:02 000 " << std::setw(6) << line
        << "     25   46.2150123    7.3280456   371250.125  5118400.500    512.3  47850.125  "
           "0.05 9 1.2 ---------- Bridg\n";
  }
}

// What the probe last reported of the main window's tree.
struct TreeReport {
  struct Label {
    int needed = 0;  // pixels the label needs across its cell
    int shown = 0;   // pixels of its cell inside the tree's view
    std::string text;
  };
  int viewport = -1;  // the view's width; -1 when no tree was reported
  bool scrolls = false;
  std::vector<Label> labels;

  int lines() const {
    int n = 0;
    for (const Label& l : labels) n += l.text.starts_with("L:") ? 1 : 0;
    return n;
  }
  static TreeReport parse(const std::string& text) {
    TreeReport r;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) {
      std::istringstream fields(row);
      std::string kind;
      std::getline(fields, kind, '\t');
      if (kind == "tree") {
        int vertical = 0;
        fields >> r.viewport >> vertical;
        r.scrolls = vertical != 0;
      } else if (kind == "item") {
        Label l;
        fields >> l.needed >> l.shown;
        fields.ignore(1);
        std::getline(fields, l.text);
        r.labels.push_back(l);
      }
    }
    return r;
  }
};

struct FontCase {
  int dpi;
  int lines;
};

void PrintTo(const FontCase& c, std::ostream* out) {
  *out << c.dpi << " dpi, " << c.lines << " lines";
}

std::string case_name(const ::testing::TestParamInfo<FontCase>& info) {
  return std::to_string(info.param.dpi) + "dpi_" + std::to_string(info.param.lines) + "lines";
}

class TreeAtFontDpi : public test::ProgramProcess<::testing::TestWithParam<FontCase>> {
protected:
  // Starts the program with the font setting and the probe; its main window, "" when none came.
  std::string start_program(int dpi) {
    return ProgramProcess::start_program(dpi, {"QT_QPA_GENERIC_PLUGINS=trxlabelprobe",
                                               "TRX_LABEL_PROBE_FILE=" + probe_file().string()});
  }
  // F3, the file's full name typed into the open dialog, Enter until the dialog has gone.
  void open_with_f3(const std::string& main_window, const fs::path& file) {
    screen_->Keys(main_window, {"F3"});
    type_into_file_dialog("^Open$", file);
  }
  // The probe's report once it holds `lines` lines and has not changed for a second (the pane
  // fits itself to its labels on the events that follow their arrival).
  TreeReport settled_tree(int lines) {
    std::string last;
    auto since = std::chrono::steady_clock::now();
    WaitFor([&] {
      const std::string now = read_file(probe_file());
      if (now != last) {
        last = now;
        since = std::chrono::steady_clock::now();
        return false;
      }
      return TreeReport::parse(now).lines() == lines &&
             std::chrono::steady_clock::now() - since >= std::chrono::seconds(1);
    });
    return TreeReport::parse(last);
  }
  fs::path probe_file() const { return folder_ / "tree.txt"; }
};

// The line tree's labels stay whole, with the vertical scroll bar (60 lines) and without it (20),
// under the font settings desktops use, and the main window stays on the screen: the tree's pane
// takes the width its labels need and the panes on its right give it up.
TEST_P(TreeAtFontDpi, LabelsStayWholeAndTheWindowOnTheScreen) {
  const FontCase c = GetParam();
  const fs::path data = folder_ / "lines.trx";
  write_one_reading_lines(data, c.lines);
  const std::string window = start_program(c.dpi);
  ASSERT_FALSE(window.empty()) << "the main window never appeared; the program shows"
                               << seen_windows();
  open_with_f3(window, data);

  const TreeReport tree = settled_tree(c.lines);
  save_screen("program-tree-" + std::to_string(c.dpi) + "dpi-" + std::to_string(c.lines) +
              "-lines.png");
  ASSERT_EQ(tree.lines(), c.lines) << "the tree shows " << tree.lines() << " lines";
  std::string cut;
  int cut_count = 0;
  for (const TreeReport::Label& l : tree.labels) {
    if (l.needed <= l.shown) continue;
    if (++cut_count <= 3)
      cut += "\n  \"" + l.text + "\" needs " + std::to_string(l.needed) + " px, shows " +
             std::to_string(l.shown) + " px";
  }
  EXPECT_EQ(cut_count, 0) << cut_count << " of " << tree.labels.size() << " labels cut in a view "
                          << tree.viewport << " px wide"
                          << (tree.scrolls ? " with its scroll bar" : "") << ":" << cut;

  const XvfbDisplay::Geometry frame = screen_->WindowGeometry(window);
  EXPECT_TRUE(frame.x >= 0 && frame.y >= 0 && frame.x + frame.width <= screen_width &&
              frame.y + frame.height <= screen_height)
      << "the main window runs off the screen: " << frame.width << "x" << frame.height << " at "
      << frame.x << "," << frame.y;
}

INSTANTIATE_TEST_SUITE_P(Screen1024x768, TreeAtFontDpi,
                         ::testing::Values(FontCase{96, 20}, FontCase{96, 60}, FontCase{110, 20},
                                           FontCase{110, 60}, FontCase{120, 20}, FontCase{120, 60},
                                           FontCase{144, 20}, FontCase{144, 60}),
                         case_name);

}  // namespace
}  // namespace trx

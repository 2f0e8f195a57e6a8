// TRX-Flux started as a process on an X screen of 1024 x 768 under a comma-decimal locale and
// the font settings of desktops (kit/dialog_probe.cpp, loaded into it, says where the buttons and
// grids of its dialogs stand): the susceptibility dialog's readings panel comes on the screen
// whole when New Rock or a click on a rock's row label shows it, takes the readings a user types
// into it, and goes with Hide; the Tarn import dialog stays on the screen, its preview grid
// narrower and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/rock.hpp"
#include "app/rockfile.hpp"
#include "tests/app/comma_locale.hpp"
#include "tests/app/program_process.hpp"

namespace trx {
namespace {

namespace fs = std::filesystem;
using test::WaitFor;

// What the dialog probe last reported of one dialog window.
struct DialogReport {
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(const Rect& r) const {
      return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
    std::string text() const {
      return std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(x) +
             "," + std::to_string(y);
    }
  };
  struct Button {
    Rect rect;
    bool whole = false, enabled = false;
  };
  struct Row {
    Rect label, cell;
    bool cell_across = false;
    std::string name, text;
  };
  struct Grid {
    Rect rect;
    bool whole = false, hbar = false, vbar = false;
    std::vector<Row> rows;
  };
  Rect screen, window;
  std::map<std::string, Button> buttons;  // by text ("&New Rock")
  std::map<std::string, Grid> grids;      // by the label of the first column

  // The window titled `title` in the probe's text; nothing when it is not on show.
  static std::optional<DialogReport> parse(const std::string& text, const std::string& title) {
    std::optional<DialogReport> r;
    Rect screen;
    bool in_window = false;
    Grid* grid = nullptr;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::istringstream f(line);
      std::string kind;
      std::getline(f, kind, '\t');
      if (kind == "screen") {
        f >> screen.width >> screen.height;
      } else if (kind == "window") {
        const Rect w = rect(f);
        in_window = rest(f) == title && !r;
        if (in_window) r = DialogReport{screen, w, {}, {}};
      } else if (in_window && kind == "button") {
        Button b;
        b.rect = rect(f);
        f >> b.whole >> b.enabled;
        r->buttons[rest(f)] = b;
      } else if (in_window && kind == "grid") {
        Grid g;
        g.rect = rect(f);
        f >> g.whole >> g.hbar >> g.vbar;
        grid = &(r->grids[rest(f)] = g);
      } else if (in_window && kind == "row" && grid != nullptr) {
        Row row;
        row.label = rect(f);
        row.cell = rect(f);
        f >> row.cell_across;
        f.ignore(1);
        std::getline(f, row.name, '\t');
        std::getline(f, row.text);
        grid->rows.push_back(row);
      }
    }
    return r;
  }
  static Rect rect(std::istream& f) {
    Rect r;
    f >> r.x >> r.y >> r.width >> r.height;
    return r;
  }
  static std::string rest(std::istream& f) {
    f.ignore(1);
    std::string s;
    std::getline(f, s);
    return s;
  }
  const Grid* grid(const std::string& label) const {
    auto it = grids.find(label);
    return it == grids.end() ? nullptr : &it->second;
  }
  // What a failure message says of the window.
  std::string summary() const {
    std::string s = "window " + window.text() + " on a screen " + screen.text() + "; grids:";
    for (const auto& [label, g] : grids) s += " \"" + label + "\" " + g.rect.text();
    return s;
  }
};

constexpr const char* susceptibility = "Magnetic susceptibility";
constexpr const char* readings_grid = "Mag";
constexpr int reading_count = 25;

// The readings typed: exact in 32-bit floats, each with two decimals that a comma-decimal locale
// would write otherwise.
std::string reading_text(int k) { return std::to_string(47000 + 3 * k) + ".25"; }
float reading_value(int k) { return static_cast<float>(47000 + 3 * k) + 0.25f; }

class DialogsAtFontDpi : public test::ProgramProcess<::test::CommaDecimalLocale>,
                         public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    ProgramProcess::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    main_window_ =
        start_program(GetParam(), {"LC_ALL=de_DE.UTF-8", "QT_QPA_GENERIC_PLUGINS=trxdialogprobe",
                                   "TRX_DIALOG_PROBE_FILE=" + probe_file().string()});
    ASSERT_FALSE(main_window_.empty())
        << "the main window never appeared; the program shows" << seen_windows();
  }
  fs::path probe_file() const { return folder_ / "dialogs.txt"; }

  // The report of window `title` once `ready` holds for it; the last one seen otherwise (and
  // `failed` says what did not come).
  DialogReport report_when(const std::string& title,
                           const std::function<bool(const DialogReport&)>& ready, bool& failed) {
    DialogReport last;
    failed = !WaitFor([&] {
      const auto r = DialogReport::parse(test::read_file(probe_file()), title);
      if (r) last = *r;
      return r && ready(*r);
    });
    return last;
  }
  void click(const DialogReport::Rect& r) const {
    screen_->Run({"xdotool", "mousemove", std::to_string(r.x + r.width / 2),
                  std::to_string(r.y + r.height / 2), "click", "1"});
  }
  // Clicks button `text` of window `title` once it is on show and enabled.
  void click_button(const std::string& title, const std::string& text) {
    bool failed = false;
    const DialogReport r = report_when(
        title,
        [&](const DialogReport& d) {
          auto it = d.buttons.find(text);
          return it != d.buttons.end() && it->second.enabled && it->second.whole;
        },
        failed);
    ASSERT_FALSE(failed) << "\"" << text
                         << "\" was not on show, whole and enabled: " << r.summary();
    click(r.buttons.at(text).rect);
  }
  // The readings panel on show: its grid, "<<<&Save" and "&Hide" whole inside the dialog, the
  // dialog inside the screen, and the readings' cells shown across their whole width.
  DialogReport panel_on_show(const std::string& after) {
    bool failed = false;
    const DialogReport r = report_when(
        susceptibility, [](const DialogReport& d) { return d.grid(readings_grid) != nullptr; },
        failed);
    EXPECT_FALSE(failed) << "after " << after
                         << " the readings panel never showed: " << r.summary();
    if (failed) return r;
    const DialogReport::Grid& g = *r.grid(readings_grid);
    EXPECT_TRUE(g.whole && r.window.contains(g.rect)) << "readings grid " << g.rect.text();
    for (const char* b : {"<<<&Save", "&Hide"}) {
      EXPECT_EQ(r.buttons.count(b), 1u) << b << " is not on show: " << r.summary();
      if (r.buttons.count(b) != 1) continue;
      EXPECT_TRUE(r.buttons.at(b).whole && r.window.contains(r.buttons.at(b).rect))
          << b << " " << r.buttons.at(b).rect.text() << ": " << r.summary();
    }
    EXPECT_TRUE(r.screen.contains(r.window)) << r.summary();
    EXPECT_FALSE(g.rows.empty());
    for (const auto& row : g.rows)
      EXPECT_TRUE(row.cell_across) << "cell " << row.name << " is cut at a side";
    return r;
  }

  std::string main_window_;
};

std::string dpi_name(const ::testing::TestParamInfo<int>& info) {
  return std::to_string(info.param) + "dpi";
}

// New Rock shows the readings panel; the 25 readings typed into it and "<<<&Save" make the rock
// complete (Calc comes on) and the rock file saved then holds them; Hide hides the panel, and a
// click on the rock's row label shows it again with the readings.
TEST_P(DialogsAtFontDpi, ReadingsPanelComesOnTheScreenAndTakesTypedReadings) {
  screen_->Keys(main_window_, {"F7"});
  ASSERT_FALSE(screen_->WaitForWindow("^Magnetic susceptibility$").empty())
      << "F7 showed no susceptibility dialog; the program shows" << seen_windows();
  ASSERT_NO_FATAL_FAILURE(click_button(susceptibility, "&New Rock"));
  DialogReport shown = panel_on_show("New Rock");
  save_screen("readings-panel-" + std::to_string(GetParam()) + "dpi.png");
  ASSERT_FALSE(HasFailure());

  click(shown.grid(readings_grid)->rows.front().cell);  // T0
  for (int k = 1; k <= reading_count; ++k) {
    screen_->Run({"xdotool", "type", "--delay", "5", reading_text(k)});
    screen_->Run({"xdotool", "key", "Return", "Down"});
  }
  ASSERT_NO_FATAL_FAILURE(click_button(susceptibility, "<<<&Save"));
  bool failed = false;
  DialogReport r = report_when(
      susceptibility,
      [](const DialogReport& d) {
        auto calc = d.buttons.find("&Calc");
        return calc != d.buttons.end() && calc->second.enabled;
      },
      failed);
  EXPECT_FALSE(failed) << "the rock was not complete after <<<Save: the readings grid shows"
                       << [&] {
                            std::string s;
                            for (const auto& row : r.grid(readings_grid)->rows)
                              s += " " + row.name + "=" + row.text;
                            return s;
                          }();

  const fs::path file = folder_ / "rocks.tRock";
  ASSERT_NO_FATAL_FAILURE(click_button(susceptibility, "Save To *.&tRock File"));
  ASSERT_NO_FATAL_FAILURE(type_into_file_dialog("^Save As$", file));
  RockFile saved;
  ASSERT_TRUE(WaitFor([&] { return read_rock_file(file, saved).ok() && !saved.rocks.empty(); }))
      << "no rock file was saved";
  const std::string saved_box = screen_->WaitForWindow("^OK$");  // the box saying it is saved
  ASSERT_FALSE(saved_box.empty()) << "no box said the file was saved; the program shows"
                                  << seen_windows();
  ASSERT_TRUE(WaitFor([&] {
    screen_->Keys(saved_box, {"Return"});
    return WaitFor([&] { return screen_->Windows("^OK$").empty(); }, std::chrono::seconds(3));
  })) << "the box saying the file was saved stayed";
  ASSERT_EQ(saved.rocks.size(), 1u);
  EXPECT_TRUE(saved.rocks[0].complete);
  for (int k = 1; k <= reading_count; ++k)
    EXPECT_EQ(saved.rocks[0].readings[static_cast<std::size_t>(k - 1)], reading_value(k))
        << "reading " << k;

  ASSERT_NO_FATAL_FAILURE(click_button(susceptibility, "&Hide"));
  r = report_when(
      susceptibility, [](const DialogReport& d) { return d.grid(readings_grid) == nullptr; },
      failed);
  EXPECT_FALSE(failed) << "Hide left the readings panel on show: " << r.summary();
  EXPECT_LT(r.window.width, shown.window.width);

  click(r.grid("RockName")->rows.front().label);  // ">>>"
  shown = panel_on_show("a click on the rock's row label");
  ASSERT_FALSE(HasFailure());
  // The rows on show hold the readings typed into them.
  for (const auto& row : shown.grid(readings_grid)->rows) {
    const auto k = std::find(rock_reading_labels.begin(), rock_reading_labels.end(), row.name) -
                   rock_reading_labels.begin() + 1;
    ASSERT_LE(k, reading_count) << "a row labelled " << row.name;
    EXPECT_EQ(row.text, reading_text(static_cast<int>(k))) << row.name;
  }
}

// The Tarn import (F2) lies on the screen with its preview grid whole, narrower than its
// columns and scrolling.
TEST_P(DialogsAtFontDpi, TarnImportFitsTheScreenWithItsGridScrolling) {
  screen_->Keys(main_window_, {"F2"});
  ASSERT_FALSE(screen_->WaitForWindow("^Import Tarn File").empty())
      << "F2 showed no Tarn import dialog; the program shows" << seen_windows();
  bool failed = false;
  const DialogReport r = report_when(
      "Import Tarn File(s) ...", [](const DialogReport& d) { return d.grid("M") != nullptr; },
      failed);
  save_screen("tarn-import-" + std::to_string(GetParam()) + "dpi.png");
  ASSERT_FALSE(failed) << "no preview grid: " << r.summary();
  const DialogReport::Grid& g = *r.grid("M");
  EXPECT_TRUE(r.screen.contains(r.window)) << r.summary();
  EXPECT_TRUE(g.whole && r.window.contains(g.rect)) << r.summary();
  EXPECT_TRUE(g.hbar) << "the preview grid shows no horizontal scroll bar: " << r.summary();
}

INSTANTIATE_TEST_SUITE_P(Screen1024x768, DialogsAtFontDpi, ::testing::Values(96, 110, 120),
                         dpi_name);

}  // namespace
}  // namespace trx

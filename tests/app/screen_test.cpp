// The dialogs on a real X screen of 1024 x 768 (a virtual X server, Qt on xcb): each opens
// whole inside the screen, centred over its owner or where it was placed; pictures of the
// screen with the SD-card import, the site-location and a tree-pane dialog are written next to
// the test results for people to look at.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/ui/mainprog.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "resources/main/dialogs/dialog108.hpp"
#include "resources/main/dialogs/dialog109.hpp"
#include "resources/main/dialogs/dialog110.hpp"
#include "resources/main/dialogs/dialog111.hpp"
#include "resources/main/dialogs/dialog118.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx {
namespace {

constexpr int tree_pane_dialog = 105;

// Every dialog window of the program (the panes 104 and 105 are not windows).
constexpr int dialog_ids[] = {100, 101, 103, 106, 108, 109, 110, 111, 114,
                              115, 118, 119, 120, 121, 122, 124, 125, 126};

// Runs events until every window on show is exposed (drawn) on the X screen.
void wait_until_drawn() {
  const QDeadlineTimer deadline(60'000);
  const auto all_exposed = [] {
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
      if (w->isVisible() && !w->isExposed()) return false;
    }
    return true;
  };
  while (!all_exposed() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  test::drain();
}

QRect frame_of_current_dialog() {
  const kit::ScreenRect r = kit::dialog_screen_rect();
  return {r.x, r.y, r.width, r.height};
}

void save_screen(const std::string& name) {
  wait_until_drawn();
  const char* dir = std::getenv("TRX_TEST_OUTPUT_DIR");
  const std::string folder = dir != nullptr ? dir : TRX_TEST_OUTPUT_DIR;
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
  EXPECT_EQ(shot.size(), QSize(1024, 768));
  EXPECT_TRUE(shot.save(QString::fromStdString(folder + "/" + name)));
}

class Screen1024x768 : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    program = std::make_unique<MainProgram>();
    program->start({});
    kit::user::resize_main_window(1024, 768);
    wait_until_drawn();
    area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1024, 768));
  }
  void TearDown() override {
    program->shut_down();
    program.reset();
    kit::clear_kit_messages();
  }
  // Shows the loaded dialog `id` (placed at x, y when given) and checks its frame.
  void expect_inside(int id, int x = -1, int y = -1) {
    kit::dialog_select(id);
    kit::dialog_show(x, y);
    wait_until_drawn();
    const QRect frame = frame_of_current_dialog();
    EXPECT_TRUE(area.contains(frame))
        << "dialog " << id << " at " << x << "," << y << ": " << frame.x() << "," << frame.y()
        << " " << frame.width() << "x" << frame.height();
  }
  std::unique_ptr<MainProgram> program;
  QRect area;
};

TEST_F(Screen1024x768, EveryDialogOpensInsideTheScreen) {
  struct Placing {
    int owner, x, y;
  };
  // Centred over the tree pane, over the screen, and placed at each edge.
  const Placing placings[] = {
      {tree_pane_dialog, -1, -1}, {0, -1, -1}, {0, 1000, 740}, {0, 0, 0}, {0, -300, -200}};
  for (const int id : dialog_ids) {
    for (const Placing& p : placings) {
      ASSERT_TRUE(kit::dialog_load(id, p.owner));
      expect_inside(id, p.x, p.y);
      kit::dialog_unload(id);
    }
  }
}

TEST_F(Screen1024x768, SiteDialogBelowLoadFromAndSusceptibilityWithItsImportPanel) {
  ASSERT_TRUE(kit::dialog_load(wmm_ids::dialog));
  expect_inside(wmm_ids::dialog);
  const kit::ScreenRect button = kit::control_screen_rect(wmm_ids::load_from);
  ASSERT_TRUE(kit::dialog_load(wmmloc_ids::dialog, wmm_ids::dialog));
  expect_inside(wmmloc_ids::dialog, button.x, button.y + button.height);
  save_screen("screen-1024x768-site-location.png");
  kit::dialog_unload(wmmloc_ids::dialog);
  kit::dialog_unload(wmm_ids::dialog);

  ASSERT_TRUE(kit::dialog_load(magsusc_ids::dialog));
  expect_inside(magsusc_ids::dialog);
  kit::set_dialog_width(magsusc_ids::full_width);
  wait_until_drawn();
  EXPECT_TRUE(area.contains(frame_of_current_dialog()));
  kit::dialog_unload(magsusc_ids::dialog);
}

TEST_F(Screen1024x768, PicturesOfTheSdCardImportAndATreePaneDialog) {
  ASSERT_TRUE(kit::dialog_load(tarn_import_ids::dialog));
  expect_inside(tarn_import_ids::dialog);
  save_screen("screen-1024x768-sd-card-import.png");
  kit::dialog_unload(tarn_import_ids::dialog);

  ASSERT_TRUE(kit::dialog_load(save_as_ids::dialog, tree_pane_dialog));
  expect_inside(save_as_ids::dialog);
  save_screen("screen-1024x768-tree-pane-save-as.png");
  kit::dialog_unload(save_as_ids::dialog);
}

// Survey lines numbered first to first + n - 1 of one reading each ("L: 00001  - 1 Points").
std::vector<ST_TRX_RECORD> one_reading_lines(int first, int n) {
  std::vector<ST_TRX_RECORD> readings;
  for (int number = first; number < first + n; ++number) {
    test::LINE_SHAPE shape;
    shape.line_number = number;
    readings.push_back(test::make_records(1, LINE_KIND_SURVEY, shape).front());
  }
  return readings;
}

void select_tree(const MainProgram& program) {
  kit::select_window(program.tree_pane);
  kit::dialog_select(tree_ids::dialog);
}

// The application's font for the time of one test.
class FontForTest final {
public:
  explicit FontForTest(int point_size) {
    QFont f = usual_;
    f.setPointSize(point_size);
    QGuiApplication::setFont(f);
  }
  ~FontForTest() { QGuiApplication::setFont(usual_); }
  FontForTest(const FontForTest&) = delete;
  FontForTest& operator=(const FontForTest&) = delete;

private:
  QFont usual_ = QGuiApplication::font();
};

// The tree's labels stay whole once it needs its vertical scroll bar: with 60 lines at once,
// and when the bar appears as lines are added to 20 that fit. Under a desktop font of 14 pt the
// pane must widen to its labels (under the 9 pt of a bare X server they fit it as it opens).
TEST_F(Screen1024x768, TreeLabelsStayWholeOnceTheTreeScrolls) {
  const FontForTest font(14);
  for (const std::vector<int>& batches : {std::vector<int>{60}, std::vector<int>{20, 40}}) {
    SCOPED_TRACE(batches.size() == 1 ? "60 lines at once" : "20 lines, then 40");
    TearDown();  // a main window in that font, its pane as wide as it opens
    SetUp();
    select_tree(*program);
    const int opening_width = kit::control_screen_rect(tree_ids::tree).width;
    int added = 0;
    for (const int n : batches) {
      ASSERT_TRUE(program->data.add_records(one_reading_lines(added + 1, n)));
      added += n;
      wait_until_drawn();
      select_tree(*program);
      EXPECT_GT(kit::control_screen_rect(tree_ids::tree).width, opening_width)
          << "the pane did not widen to its labels";
      // 20 lines fit the pane; 60 need the scroll bar.
      EXPECT_EQ(kit::user::tree_scrolls(tree_ids::tree), added == 60) << added << " lines";
      for (const auto& line : program->data.survey_lines()) {
        EXPECT_TRUE(kit::user::tree_label_whole(tree_ids::tree, line->tree_id))
            << added << " lines: \"" << kit::user::tree_item_tip(tree_ids::tree, line->tree_id)
            << "\" is cut";
      }
    }
  }
  save_screen("screen-1024x768-tree-60-lines.png");
}

}  // namespace
}  // namespace trx

// Shared pieces of the main-window tests.
#include "tests/app/mainwin_fixture.hpp"

#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "tests/app/line_builder.hpp"

namespace trx::test {

std::vector<ST_TRX_RECORD> make_readings(std::int32_t n) {
  LINE_SHAPE shape;
  shape.line_number = 10;
  shape.first_field = 50001.0;
  return make_records(n, LINE_KIND_SURVEY, shape);
}

void PanesTest::SetUp() {
  kit::clear_kit_messages();
  kit::set_prompter(&prompter);
  kit::MainWindowDecl decl;
  decl.title = "TRX-Flux Main Window";
  kit::open_main_window(decl);
  // The main window splits into the tree on one side and a right part. That part is made current
  // and split again into the sheet above the plot, as the program lays it out.
  const auto lr = kit::window_split(kit::main_window_id, kit::split_side_by_side, 105);
  tree_pane = lr.first;
  kit::select_window(lr.second);
  const auto tb = kit::window_split(lr.second, kit::split_stacked, 104);
  sheet_pane = tb.first;
  plot_pane = tb.second;
  drain();
}

// The window closes first, then queued messages and the prompter are cleared for the next test.
void PanesTest::TearDown() {
  kit::close_main_window();
  kit::clear_kit_messages();
  kit::set_prompter(nullptr);
}

}  // namespace trx::test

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

std::vector<kit::Message> drain() {
  std::vector<kit::Message> out;
  kit::Message m;
  for (int idle = 0; idle < 3;) {
    if (kit::poll_kit_message(m)) {
      out.push_back(m);
      idle = 0;
    } else {
      ++idle;
    }
  }
  return out;
}

int ScriptedPrompter::message_box(const kit::MessageBoxRequest& r) {
  boxes.push_back(r);
  if (box_answers.empty()) return 0;
  const int a = box_answers.front();
  box_answers.pop_front();
  return a;
}

kit::FileDialogAnswer ScriptedPrompter::file_dialog(const kit::FileDialogRequest& r) {
  file_requests.push_back(r);
  if (file_answers.empty()) return {};
  auto a = file_answers.front();
  file_answers.pop_front();
  return a;
}

void PanesTest::SetUp() {
  kit::clear_kit_messages();
  kit::set_prompter(&prompter);
  kit::MainWindowDecl decl;
  decl.title = "TRX-Flux Main Window";
  kit::open_main_window(decl);
  const auto lr = kit::window_split(kit::main_window_id, kit::split_side_by_side, 105);
  tree_pane = lr.first;
  kit::select_window(lr.second);
  const auto tb = kit::window_split(lr.second, kit::split_stacked, 104);
  sheet_pane = tb.first;
  plot_pane = tb.second;
  drain();
}

void PanesTest::TearDown() {
  kit::close_main_window();
  kit::clear_kit_messages();
  kit::set_prompter(nullptr);
}

}  // namespace trx::test

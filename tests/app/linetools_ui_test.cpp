// The condition deletion and decimation dialog and the conversion to single data dialog on the
// offscreen kit, with scripted message-box answers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/removecondition.hpp"
#include "app/ui/trxcnvtsingle.hpp"
#include "app/trxprocess.hpp"
#include "app/ui/trxprocess_removeconditiondlg.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "resources/main/dialogs/dialog119.hpp"
#include "resources/main/dialogs/dialog121.hpp"
#include "survey/trxdata.hpp"
#include "tests/app/dialog_steps.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"
#include "tests/survey/survey_fixtures.hpp"

namespace trx {
namespace {

using kit::user::Key;
using test::make_line;
using test::make_records;
using test::positions_of;
namespace cids = condition_ids;
namespace sids = single_ids;

using test::run_steps;

// Posts a push-button message for control `id` of `dialog` instead of calling a handler. The press
// is handled only when the dialog's own loop reads its queue, so each step sees the effect of
// presses made in earlier steps.
void press(int dialog, int id) { kit::post_kit_message(kit::msg_push_button, dialog, id); }

// Each test gets a 10-record survey line loaded into `process`, with the condition dialog built
// over that process and a formula module.
class ConditionDialogTest : public test::PanesTest {
protected:
  void SetUp() override {
    PanesTest::SetUp();
    line = make_line(10, LINE_KIND_SURVEY);
    // Only records 2, 5 and 9 get Err 6. So "err>5" filters exactly three stations, which is the
    // count the Count test expects.
    for (int i : {2, 5, 9}) (*line.records)[static_cast<std::size_t>(i)].Err = 6.0F;
    // With no loaded line every later expectation would be meaningless, so the test stops here.
    ASSERT_TRUE(process.load_line(line));
  }
  void TearDown() override {
    // Handles any message still queued before the panes fixture is torn down, so nothing posted by
    // one test reaches the next.
    test::drain();
    PanesTest::TearDown();
  }
  // Queues the steps for the dialog's loop before `show` starts it, because `show` does not return
  // until the dialog closes. It returns the number of stations the dialog removed, and checks the
  // dialog is unloaded afterwards.
  std::int32_t show(std::optional<std::string_view> preset,
                    std::vector<std::function<void()>> steps) {
    run_steps(cids::dialog, std::move(steps));
    const std::int32_t n = dialog.show(preset);
    EXPECT_FALSE(kit::dialog_loaded(cids::dialog));
    return n;
  }
  // Qualified with `trx::` to reach the free function, which this static member of the same name
  // hides.
  static void press(int id) { trx::press(cids::dialog, id); }
  static void cancel() { press(cids::cancel); }
  // Remove and Count must always be enabled or greyed together. A mismatch fails the test, and the
  // result is true only when both are enabled.
  static bool ready() {
    const int remove = kit::get_state(cids::remove), count = kit::get_state(cids::count);
    EXPECT_EQ(remove, count);
    return remove == kit::state_enabled;
  }
  // A formula put by code and tested.
  static void test_formula(std::string_view text) {
    // `put_text` changes the text without typing events, so only the following Test press decides
    // whether the formula compiles.
    kit::put_text(cids::formula, text);
    press(cids::test);
  }

  FormulaModule module;
  ST_TRX_LINE line;
  ST_PROCESS process;
  // Declared after `process` and `module`, so both already exist when the dialog is constructed
  // with them.
  T_REMOVECONDITIONDLG dialog{process, module};
};

TEST_F(ConditionDialogTest, DecimateTestsThenRemovesEveryEvenRecordAndCloses) {
  const std::int32_t n =
      show(decimate_formula,
           {[] {
              EXPECT_EQ(kit::get_text(cids::formula), "mod(ID,2)==0");
              // A picture of the dialog for people to look at.
              EXPECT_TRUE(kit::save_dialog_picture(TRX_TEST_OUTPUT_DIR "/dialog121.png"));
              // Buttons stay grey until the preset has passed Test.
              EXPECT_FALSE(ready());
              press(cids::test);
            },
            [] {
              EXPECT_TRUE(ready());
              press(cids::remove);
            }});
  // Ten records with every even ID removed leaves 5 stations at positions 1, 3, 5, 7 and 9. The
  // dialog closes by itself after the removal, so no cancel step is needed.
  EXPECT_EQ(n, 5);
  EXPECT_EQ(positions_of(process.records()), (std::vector<std::int32_t>{1, 3, 5, 7, 9}));
  ASSERT_EQ(prompter.boxes.size(), 1U);
  EXPECT_EQ(prompter.boxes[0].text, "5 station(s) have been removed!");
  EXPECT_EQ(prompter.boxes[0].title, "Removed");
  EXPECT_EQ(prompter.boxes[0].icon, kit::icon_information);
}

// Count reports the 3 filtered stations and keeps the dialog open. A formula matching every record
// removes nothing, because that would empty the line, and reports 0, so `show` returns 0 after
// Cancel.
TEST_F(ConditionDialogTest, CountAndARemovalOfEveryRecordLeaveTheLineAndTheDialogOpen) {
  const std::int32_t n =
      show(std::nullopt, {[] { test_formula("err>5"); }, [] { press(cids::count); },
                          [] {
                            EXPECT_TRUE(kit::dialog_loaded(cids::dialog));
                            test_formula("ID>0");  // every record
                          },
                          [] { press(cids::remove); },
                          [] {
                            EXPECT_TRUE(kit::dialog_loaded(cids::dialog));
                            cancel();
                          }});
  EXPECT_EQ(n, 0);
  EXPECT_EQ(process.count(), 10);
  ASSERT_EQ(prompter.boxes.size(), 2U);
  EXPECT_EQ(prompter.boxes[0].text, "There are 3 filtered station(s) in this line!");
  EXPECT_EQ(prompter.boxes[0].title, "Count");
  EXPECT_EQ(prompter.boxes[1].text, "0 station(s) have been removed!");
  EXPECT_EQ(prompter.boxes[1].title, "Removed");
}

TEST_F(ConditionDialogTest, FormulasThatDoNotCompileShowTheEvaluatorsTextAndStayGrey) {
  struct Case {
    const char* formula;
    bool compiles;
    const char* message_start;
  };
  // An empty `message_start` accepts any error text, since every string starts with "". A null one
  // means no box at all. A CR LF inside a formula is expected to compile.
  const Case cases[] = {{"feild>1", false, ""},
                        {"field>1000,<2000", false, "Operand missing"},
                        {"field>1\r\n&& err<2", true, ""},
                        {"  ", false, nullptr}};  // blank: nothing shown
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    // Boxes are cleared per case, so each case's count covers only its own dialog.
    prompter.boxes.clear();
    show(std::nullopt, {[&] { test_formula(c.formula); },
                        [&] {
                          EXPECT_EQ(ready(), c.compiles);
                          cancel();
                        }});
    if (c.compiles || c.message_start == nullptr) {
      EXPECT_TRUE(prompter.boxes.empty());
      continue;
    }
    ASSERT_EQ(prompter.boxes.size(), 1U);
    EXPECT_EQ(prompter.boxes[0].title, "Err");
    EXPECT_EQ(prompter.boxes[0].icon, kit::icon_error);
    EXPECT_FALSE(prompter.boxes[0].text.empty());
    // `rfind(prefix, 0) == 0` is a starts-with test.
    EXPECT_EQ(prompter.boxes[0].text.rfind(c.message_start, 0), 0U) << prompter.boxes[0].text;
  }
}

TEST_F(ConditionDialogTest, EveryChangeAfterAGoodTestGreysRemoveAndCount) {
  struct Case {
    const char* what;
    void (*change)();
  };
  // Captureless lambdas convert to the plain function pointer in `Case`.
  const Case cases[] = {
      {"typed character", [] { kit::user::type_text(cids::formula, " "); }},
      {"&& button", [] { press(cids::op_and); }},
      {"preset choice", [] { kit::user::choose_item(cids::preset_list, 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case opens a new dialog on the same line: Test, confirm ready, apply one change, then
    // check the buttons went grey.
    show(std::nullopt, {[] { test_formula("field>1"); }, [] { EXPECT_TRUE(ready()); }, c.change,
                        [] {
                          EXPECT_FALSE(ready());
                          press(cids::remove);  // a stale press removes nothing
                        },
                        [] { cancel(); }});
    // The stale Remove press must leave all 10 records in place.
    EXPECT_EQ(process.count(), 10);
  }
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(ConditionDialogTest, InsertionsGoToTheCaretReplaceTheSelectionAndCanBeUndone) {
  show(std::nullopt, {[] {
                        kit::user::press_key(cids::formula, Key::Letter_A, 1);  // select all
                        kit::user::type_text(cids::formula, "field>1 ");
                        kit::user::choose_item(cids::preset_list, 2);
                      },
                      [] {
                        // The typed text replaced the whole selection, and the preset was inserted
                        // at the caret right after it, not over it.
                        EXPECT_EQ(kit::get_text(cids::formula), "field>1 GPSZ<=0 || GPSZ>200");
                        press(cids::op_and);
                      },
                      [] {
                        EXPECT_EQ(kit::get_text(cids::formula), "field>1 GPSZ<=0 || GPSZ>200&&");
                        kit::user::press_key(cids::formula, Key::Letter_A, 1);
                        // With everything selected, the variable button replaces the whole
                        // formula, so only "field" is left.
                        press(cids::var_field);
                      },
                      [] {
                        EXPECT_EQ(kit::get_text(cids::formula), "field");
                        kit::user::press_key(cids::formula, Key::Letter_Z, 1);  // undo
                        // One undo restores the text from before that replacement.
                        EXPECT_EQ(kit::get_text(cids::formula), "field>1 GPSZ<=0 || GPSZ>200&&");
                        cancel();
                      }});
}

TEST_F(ConditionDialogTest, TheFormulaShownAtOpeningComesFromPresetCancelOrTheList) {
  // At first the list's first preset.
  show(std::nullopt, {[] {
         EXPECT_EQ(kit::get_text(cids::formula), "field<10000 || field>80000");
         kit::put_text(cids::formula, "err>2");
         cancel();
       }});
  // A formula put in the field is remembered even when the dialog is cancelled without a Test.
  EXPECT_EQ(dialog.remembered_formula(), "err>2");
  // A preset is shown, and cancelling it keeps the remembered formula.
  show(decimate_formula, {[] {
         EXPECT_EQ(kit::get_text(cids::formula), "mod(ID,2)==0");
         cancel();
       }});
  // The preset run did not overwrite the remembered formula, so "err>2" comes back here. The
  // tested "err>3" then replaces it despite the Cancel.
  show(std::nullopt, {[] {
                        EXPECT_EQ(kit::get_text(cids::formula), "err>2");
                        test_formula("err>3");
                      },
                      [] { cancel(); }});
  EXPECT_EQ(dialog.remembered_formula(), "err>3");
}

// Each test gets a model holding one base line of 500 records, with its tree sink recording calls.
class SingleDialogTest : public test::PanesTest {
protected:
  void SetUp() override {
    PanesTest::SetUp();
    model.set_tree_sink(&sink);
    ASSERT_TRUE(model.add_records(make_records(500, LINE_KIND_BASE)));
    // Clears the calls made while loading, so `inserts()` counts only those caused by the dialog.
    sink.calls.clear();
  }
  void TearDown() override {
    test::drain();
    PanesTest::TearDown();
  }
  // Relies on SetUp having added a base line; `front()` on an empty list would be undefined.
  const ST_TRX_LINE& base() const { return *model.base_lines().front(); }
  bool show(std::vector<std::function<void()>> steps) {
    run_steps(sids::dialog, std::move(steps));
    // Returns whether the dialog converted, which is false when it was cancelled.
    const bool done = dialog.show(base(), model);
    EXPECT_FALSE(kit::dialog_loaded(sids::dialog));
    return done;
  }
  static void press(int id) { trx::press(sids::dialog, id); }
  // A value the user changed: the spinner changes, then its message is posted.
  static void user_put(int id, int value) {
    // `put_int` alone triggers no handler. The posted field-changed message makes the dialog
    // recompute derived fields as if the user had edited the spinner.
    kit::put_int(id, value);
    kit::post_kit_message(kit::msg_field_changed, sids::dialog, id, id);
  }
  std::size_t inserts() const {
    std::size_t n = 0;
    // Counts only sink calls whose text starts with "insert".
    for (const std::string& c : sink.calls) n += c.rfind("insert", 0) == 0 ? 1 : 0;
    return n;
  }

  test::RecordingSink sink;
  T_TRXDATA model;
  T_CNVTSINGLEDLG dialog;
};

TEST_F(SingleDialogTest, NumbersTheStationsAndAppendsOnASecondRun) {
  const auto convert = [this] {
    return show({[] {
                   EXPECT_EQ(kit::get_text(sids::count_label), "Number of Pos: 500");
                   EXPECT_TRUE(kit::save_dialog_picture(TRX_TEST_OUTPUT_DIR "/dialog119.png"));
                   EXPECT_EQ(kit::get_int(sids::line), 1);  // nothing kept from before
                   EXPECT_EQ(kit::get_int(sids::to), 500);
                   // Set without a message, because no other field depends on the line number.
                   kit::put_int(sids::line, 7);
                   user_put(sids::from, 100);
                   user_put(sids::step, 2);
                 },
                 [] {
                   // Last position = from + step × (count − 1) = 100 + 2 × 499 = 1098.
                   EXPECT_EQ(kit::get_int(sids::to), 1098);
                   EXPECT_EQ(kit::get_state(sids::ok), kit::state_enabled);
                   press(sids::ok);
                 }});
  };
  ASSERT_TRUE(convert());
  ASSERT_EQ(model.survey_count(), 1);
  const ST_TRX_LINE& single = *model.survey_lines().front();
  EXPECT_EQ(single.line_number, 7);
  ASSERT_EQ(single.record_count(), 500);
  EXPECT_EQ(single.records->front().Pos, 100);
  EXPECT_EQ(single.records->back().Pos, 1098);
  EXPECT_EQ(single.records->front().M, 'S');
  // Exactly one tree insert, for the new survey line.
  EXPECT_EQ(inserts(), 1U);
  // The second run uses the same line number 7, so its 500 stations are appended to the existing
  // survey line. That gives 1000 records and no further insert, while the base line keeps its 500
  // records and its 'A' mark.
  ASSERT_TRUE(convert());
  EXPECT_EQ(model.survey_count(), 1);
  EXPECT_EQ(single.record_count(), 1000);
  EXPECT_EQ(inserts(), 1U);
  EXPECT_EQ(base().record_count(), 500);
  EXPECT_EQ(base().records->front().M, 'A');
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(SingleDialogTest, ALastPositionOutOfRangeGreysOkWithoutAMessage) {
  // 500 stations from 99500 end at 99999; from 99501 they leave the range.
  EXPECT_FALSE(show({[] { user_put(sids::from, 99501); },
                     [] {
                       // 99501 + 499 = 100000, one past the last allowed position, so OK is greyed
                       // and no message box is shown.
                       EXPECT_EQ(kit::get_int(sids::to), 100000);
                       EXPECT_EQ(kit::get_state(sids::ok), kit::state_disabled);
                       press(sids::ok);  // a press that came before the grey adds nothing
                     },
                     [] {
                       EXPECT_TRUE(kit::dialog_loaded(sids::dialog));
                       // Typing goes through the field's own change handling, with no explicit
                       // message needed.
                       kit::user::type_text(sids::from, "99500");  // real typing
                     },
                     [] {
                       EXPECT_EQ(kit::get_int(sids::to), 99999);
                       EXPECT_EQ(kit::get_state(sids::ok), kit::state_enabled);
                       press(sids::cancel);
                     }}));
  // Cancel after the failed OK press leaves no survey line at all.
  EXPECT_EQ(model.survey_count(), 0);
  EXPECT_TRUE(prompter.boxes.empty());
}

}  // namespace
}  // namespace trx

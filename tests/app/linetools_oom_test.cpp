// The conversion to single data when memory runs out: a message, the dialog stays open, and
// the model and its tree are as they were.
#include <QTimer>

#include <gtest/gtest.h>

#include "app/ui/trxcnvtsingle.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog119.hpp"
#include "survey/trxdata.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"
#include "tests/survey/failing_new.hpp"
#include "tests/survey/survey_fixtures.hpp"

namespace trx {
namespace {

namespace ids = single_ids;

// Large enough that only the line's record arrays reach it, never the GUI's own allocations.
constexpr std::int32_t records = 200'000;
constexpr std::size_t large = 16U << 20;

class SingleOutOfMemoryTest : public test::PanesTest {
protected:
  void TearDown() override {
    failing_new::allocations_left = -1;
    failing_new::from_size = 0;
    test::drain();
    PanesTest::TearDown();
  }
};

TEST_F(SingleOutOfMemoryTest, AFailedConversionIsShownAndChangesNothing) {
  test::RecordingSink sink;
  T_TRXDATA model(&sink);
  test::LINE_SHAPE one_day;
  one_day.seconds_step = 0;
  ASSERT_TRUE(model.add_records(test::make_records(records, LINE_KIND_BASE, one_day)));
  ASSERT_EQ(model.base_count(), 1);
  ASSERT_GE(records * sizeof(ST_TRX_RECORD), large);
  sink.calls.clear();
  const auto press = [](int id) { kit::post_kit_message(kit::msg_push_button, ids::dialog, id); };
  // Each posted call runs after the dialog handled the messages of the one before.
  QTimer::singleShot(0, [&] {
    kit::put_int(ids::step, 0);  // every station at position 1: "&OK" stays enabled
    failing_new::from_size = large;
    failing_new::allocations_left = 0;
    press(ids::ok);
    QTimer::singleShot(0, [&] {
      failing_new::allocations_left = -1;
      ASSERT_TRUE(kit::dialog_loaded(ids::dialog));  // else the test's locals may be gone
      EXPECT_EQ(model.survey_count(), 0);
      EXPECT_TRUE(sink.calls.empty());
      press(ids::ok);  // with memory again the conversion goes through
    });
  });
  T_CNVTSINGLEDLG dialog;
  EXPECT_TRUE(dialog.show(*model.base_lines().front(), model));
  ASSERT_EQ(prompter.boxes.size(), 1U);
  EXPECT_EQ(prompter.boxes[0].icon, kit::icon_error);
  EXPECT_NE(prompter.boxes[0].text.find("memory"), std::string::npos);
  ASSERT_EQ(model.survey_count(), 1);
  EXPECT_EQ(model.survey_lines().front()->record_count(), records);
  EXPECT_EQ(sink.calls.size(), 2U);  // the new item and its label, once
}

}  // namespace
}  // namespace trx

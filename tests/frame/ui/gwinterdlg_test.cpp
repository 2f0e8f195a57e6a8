// The dialog base, the degree entry and the date picker on the offscreen kit.
#include <gtest/gtest.h>

#include <QTimer>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "frame/ui/gwinterdlg.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "tests/frame/ui/frame_ui_env.hpp"

namespace {

using frame_test::angle_field;
using frame_test::picker_dialog;

// Counts init calls and handled messages, and notes whether its own dialog was current during
// init. The handler reports done once done_after messages have arrived.
class CountingDialog final : public trx::GWINTERDLG {
public:
  int inits = 0;
  int messages = 0;
  int done_after = 1;
  bool current_in_init = false;

protected:
  void init() override {
    ++inits;
    current_in_init = kit::current_dialog() == dialog_id;
  }
  bool handler(kit::Message m) override {
    EXPECT_EQ(m.window(), dialog_id);  // other windows' messages never arrive
    return ++messages >= done_after;
  }
};

// Two messages are queued before the first show, and the handler finishes on the first. That
// leaves the second message queued for the next show.
TEST(DialogBase, RunsUntilTheHandlerIsDoneThenMakesTheParentCurrent) {
  ASSERT_TRUE(kit::dialog_load(105));
  CountingDialog d;
  d.dialog_id = picker_dialog;
  d.parent_dialog_id = 105;
  int after_show = 0;
  d.after_show = [&](trx::GWINTERDLG& self) {
    ++after_show;
    EXPECT_EQ(&self, &d);
  };
  kit::post_kit_message(kit::msg_push_button, picker_dialog, 10);
  kit::post_kit_message(kit::msg_push_button, picker_dialog, 1);
  ASSERT_TRUE(d.show_modal());
  EXPECT_EQ(d.messages, 1);  // true on the first message: exactly one handled
  EXPECT_EQ(d.inits, 1);
  EXPECT_TRUE(d.current_in_init);
  EXPECT_EQ(after_show, 1);
  // Closing makes the parent current again and unloads the dialog.
  EXPECT_EQ(kit::current_dialog(), 105);
  EXPECT_FALSE(kit::dialog_loaded(picker_dialog));

  // Shown again: the second queued message and one more.
  d.messages = 0;
  // The second show gets the leftover message plus the newly posted one.
  d.done_after = 2;
  kit::post_kit_message(kit::msg_push_button, picker_dialog, 2);
  ASSERT_TRUE(d.show_modal(10, 10));
  EXPECT_EQ(d.messages, 2);
  EXPECT_EQ(d.inits, 2);
  EXPECT_EQ(after_show, 2);
  kit::dialog_unload(105);
  // Clears the queue so nothing is left for later tests.
  kit::clear_kit_messages();

  // A dialog id with no declaration cannot be shown.
  CountingDialog undeclared;
  undeclared.dialog_id = 77777;
  EXPECT_FALSE(undeclared.show_modal());
}

// 181 × 3600 whole-second values. A negated value differs only in the sign flag, except zero,
// which never gets it. At most four failures are reported.
TEST(DmsAngle, EveryWholeSecondFrom0To180ShowsExactly) {
  int wrong = 0;
  for (int d = 0; d <= 180; ++d) {
    for (int m = 0; m < 60; ++m) {
      for (int s = 0; s < 60; ++s) {
        const double v = d + m / 60.0 + s / 3600.0;
        if (trx::dms_from_degrees(v) != trx::DmsAngle{d, m, s, false} ||
            trx::dms_from_degrees(-v) != trx::DmsAngle{d, m, s, v != 0}) {
          if (++wrong < 5) ADD_FAILURE() << d << " " << m << " " << s;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(DmsAngle, RoundingCarryAndOddValues) {
  struct Case {
    double v;
    trx::DmsAngle want;
  };
  // 0.99999 degrees is 3599.964 seconds, which rounds up to 1°0'0". Likewise 59'59.6" carries into
  // a whole degree. NaN and infinity give zero, and huge values give 180°59'59".
  const Case cases[] = {
      {0.99999, {1, 0, 0, false}},
      {-12.5, {12, 30, 0, true}},
      {0.0 + 1.0 / 60 + 1.0 / 3600, {0, 1, 1, false}},
      {59.0 / 60 + 59.6 / 3600, {1, 0, 0, false}},
      {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, false}},
      {std::numeric_limits<double>::infinity(), {0, 0, 0, false}},
      {1e300, {180, 59, 59, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(trx::dms_from_degrees(c.v), c.want) << c.v;
}

class DegreeEntry : public ::testing::Test {
protected:
  // Dialog 106 is loaded first, then the dialog that owns the field.
  void SetUp() override {
    ASSERT_TRUE(kit::dialog_load(106));
    ASSERT_TRUE(kit::dialog_load(picker_dialog));
  }
  void TearDown() override {
    kit::dialog_unload(picker_dialog);
    kit::dialog_unload(106);
    kit::clear_kit_messages();
  }
  // Runs the entry for a field text; `user` acts inside dialog 106 and then presses `button`.
  std::string edit(const std::string& text, int button, std::function<void()> user = {}) {
    kit::dialog_select(picker_dialog);
    kit::put_text(angle_field, text);
    // edit_dms_angle below runs modally, so this callback runs inside its event loop. It copies
    // user and button because the helper's frame is still live but the callback outlives the
    // capture point.
    QTimer::singleShot(0, [=] {
      kit::dialog_select(106);
      if (user) user();
      kit::post_kit_message(kit::msg_push_button, 106, button);
    });
    trx::edit_dms_angle(angle_field, -1, -1, picker_dialog);
    EXPECT_EQ(kit::current_dialog(), picker_dialog);
    return kit::get_text(angle_field);
  }
  // Reads degrees, minutes, seconds and the negative check from dialog 106, then reselects the
  // field's dialog.
  static trx::DmsAngle shown() {
    kit::dialog_select(106);
    const trx::DmsAngle a{kit::get_int(1043), kit::get_int(1044), kit::get_int(1047),
                          kit::get_check(1187) != 0};
    kit::dialog_select(picker_dialog);
    return a;
  }
};

// OK without changes leaves the text as typed, even when the shown angle is a rounded form such as
// 1°0'0" for 0.99999.
TEST_F(DegreeEntry, UnchangedOkAndCancelLeaveTheFieldByteIdentical) {
  EXPECT_EQ(edit("0.99999", 1), "0.99999");
  EXPECT_EQ(shown(), (trx::DmsAngle{1, 0, 0, false}));
  EXPECT_EQ(edit("-12.5", 1), "-12.5");
  EXPECT_EQ(shown(), (trx::DmsAngle{12, 30, 0, true}));
  // Cancel discards a change.
  EXPECT_EQ(edit("-12.5", 2, [] { kit::put_int(1047, 1); }), "-12.5");
  EXPECT_EQ(edit("", 1), "");  // no number: 0/0/0, and an unchanged OK writes nothing
  EXPECT_EQ(shown(), (trx::DmsAngle{0, 0, 0, false}));
}

TEST_F(DegreeEntry, ChangedOkWritesTheAngle) {
  // Written in the field's own format, (f10.5): -(12 + 30/60 + 1/3600) to five decimals.
  EXPECT_EQ(edit("-12.5", 1, [] { kit::put_int(1047, 1); }), "-12.50028");
  // Clearing the negative check writes the positive value in the field's format.
  EXPECT_EQ(edit("-12.5", 1, [] { kit::put_check(1187, 0); }), "12.50000");
  EXPECT_EQ(kit::get_real(angle_field), 12.5);
  // 0.99999 shows as 1°0'0", so changing degrees to 2 gives exactly 2.0.
  edit("0.99999", 1, [] { kit::put_int(1043, 2); });
  EXPECT_EQ(kit::get_real(angle_field), 2.0);
}

// The picker takes the placeholder's id. It accepts real dates, including 29 February 2000, and
// rejects impossible ones.
TEST(DatePicker, ReplacesThePlaceholderAndRoundTrips) {
  ASSERT_TRUE(kit::dialog_load(picker_dialog));
  const trx::DatePicker p = trx::create_date_picker();
  ASSERT_TRUE(p);
  EXPECT_EQ(p.control, 1052);
  ASSERT_TRUE(trx::set_picked_date(p, 2019, 7, 23));
  int y = 0, m = 0, d = 0;
  ASSERT_TRUE(trx::get_picked_date(p, y, m, d));
  EXPECT_EQ((std::array{y, m, d}), (std::array{2019, 7, 23}));
  EXPECT_FALSE(trx::set_picked_date(p, 2019, 2, 30));
  EXPECT_FALSE(trx::set_picked_date(p, 2019, 13, 1));
  ASSERT_TRUE(trx::set_picked_date(p, 2000, 2, 29));
  ASSERT_TRUE(trx::get_picked_date(p, y, m, d));
  EXPECT_EQ((std::array{y, m, d}), (std::array{2000, 2, 29}));
  EXPECT_FALSE(trx::create_date_picker());  // the placeholder is gone
  // Writes an image to the test output folder.
  kit::save_dialog_picture(std::string(TRX_TEST_OUTPUT_DIR) +
                           "/date_picker.png");  // for people to look at
  kit::dialog_unload(picker_dialog);

  ASSERT_TRUE(kit::dialog_load(frame_test::no_picker_dialog));
  const trx::DatePicker none = trx::create_date_picker();
  EXPECT_FALSE(none);
  // A failed get leaves its outputs untouched.
  y = 1;
  EXPECT_FALSE(trx::get_picked_date(none, y, m, d));
  EXPECT_EQ(y, 1);
  EXPECT_FALSE(trx::set_picked_date(none, 2019, 7, 23));
  kit::dialog_unload(frame_test::no_picker_dialog);
}

}  // namespace

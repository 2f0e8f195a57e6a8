// The status box: a failed Status in one error box with file, line and reason; an ok one shows
// nothing.
#include <gtest/gtest.h>

#include "frame/ui/statusbox.hpp"
#include "kit/prompter.hpp"
#include "tests/kit/test_support.hpp"

namespace {

TEST(StatusBox, FailureShowsOneErrorBoxAndOkShowsNone) {
  kit_test::ScriptedPrompter prompter;
  kit::set_prompter(&prompter);
  EXPECT_TRUE(trx::show_status_box(trx::Status::success()));
  EXPECT_TRUE(prompter.boxes.empty());
  prompter.box_answers = {1};
  EXPECT_FALSE(trx::show_status_box(trx::Status::failure("bad number", "a.trx", 3), "Open"));
  ASSERT_EQ(prompter.boxes.size(), 1U);
  EXPECT_EQ(prompter.boxes[0].text, "a.trx, line 3: bad number");
  EXPECT_EQ(prompter.boxes[0].title, "Open");
  EXPECT_EQ(prompter.boxes[0].icon, kit::icon_error);
  EXPECT_EQ(prompter.boxes[0].buttons, kit::buttons_ok);
  kit::set_prompter(nullptr);
}

}  // namespace

// The requests from outside to end the program (a logout, SIGTERM) reach the exit question as the
// main window's close button does.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <csignal>
#include <memory>

#include "app/ui/mainprog.hpp"
#include "kit/end_requests.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "tests/kit/test_support.hpp"

namespace trx {
namespace {

class ExitRequestTest : public ::testing::Test {
protected:
  void SetUp() override {
    kit::set_prompter(&prompter);
    program = std::make_unique<MainProgram>();
    program->start({});
    kit_test::drain();
  }
  void TearDown() override {
    program->shut_down();
    program.reset();
    kit::clear_kit_messages();
    kit::set_prompter(nullptr);
  }
  kit_test::ScriptedPrompter prompter;
  std::unique_ptr<MainProgram> program;
};

// A logout asks the exit question and waits for it: No keeps the program and the session, Yes
// ends the program's loop; a session that ends without questions ends the program without one.
// SIGTERM becomes the main window's close request and so the same question.
TEST_F(ExitRequestTest, LogoutAndSignalsAskTheExitQuestion) {
  kit::EndRequests ends([this](bool may_ask) { return program->answer_session_end(may_ask); });
  prompter.box_answers = {0};
  EXPECT_FALSE(ends.answer_session_end(true));
  EXPECT_FALSE(program->exit_requested);
  kit_test::drain();
  prompter.box_answers = {1};
  EXPECT_TRUE(ends.answer_session_end(true));
  EXPECT_TRUE(program->exit_requested);
  ASSERT_EQ(prompter.boxes.size(), 2U);
  EXPECT_EQ(prompter.boxes[1].text, "Confirm Exit TRX-Flux?");
  kit::Message woken;  // the loop, waiting for a message, gets one and so sees the answer
  EXPECT_TRUE(kit::poll_kit_message(woken));
  program->exit_requested = false;
  EXPECT_TRUE(ends.answer_session_end(false));
  EXPECT_TRUE(program->exit_requested);
  EXPECT_EQ(prompter.boxes.size(), 2U);
  program->exit_requested = false;
  kit_test::drain();

  prompter.box_answers = {1};
  ASSERT_EQ(std::raise(SIGTERM), 0);
  QElapsedTimer waited;
  waited.start();
  kit::Message m;
  while (!program->exit_requested && waited.elapsed() < 30'000)
    if (kit::poll_kit_message(m)) program->handle_message(m);
  ASSERT_TRUE(program->exit_requested) << "SIGTERM asked nothing within 30 s";
  ASSERT_EQ(prompter.boxes.size(), 3U);
  EXPECT_EQ(prompter.boxes[2].text, "Confirm Exit TRX-Flux?");
  program->exit_requested = false;
}

}  // namespace
}  // namespace trx

// The frelvane program on a real X screen (Xvfb), driven as a user drives it: its message boxes
// answered with keys, and the program's exit status checked as a caller waiting for it sees it.
#include "process_fixture.hpp"
#include "xvfb_display.hpp"

namespace frelvane {
namespace {

using test::ProcessTest;

class ScreenTest : public ProcessTest {
protected:
  void SetUp() override {
    ProcessTest::SetUp();
    if (!screen_.available()) GTEST_SKIP() << "Xvfb is not available";
    CopyWindowLibrary();
  }

  test::XvfbDisplay screen_;
};

// A box shown and answered, then the program ends with its exit code: the application object ends
// before the program's own exit, not among the exit handlers after Qt's globals are gone.
TEST_F(ScreenTest, ProgramEndsNormallyAfterAnAnsweredBox) {
  // The appenter road without an Application says so in a box and ends with 0.
  Ini("http://127.0.0.1:9/upd.xml");
  std::ofstream(app_ + "frelvane.ini", std::ios::app) << "[APPLICATION]\nName=Boxed Program\n";
  const pid_t program = Start({"appenter"}, screen_.name());
  const std::string box = screen_.WaitForWindow("Boxed Program");
  ASSERT_FALSE(box.empty()) << "no box appeared";
  screen_.Keys(box, {"Return"});
  EXPECT_EQ(Wait(program), 0);
}

}  // namespace
}  // namespace frelvane

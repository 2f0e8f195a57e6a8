// Makes the one QApplication of the updater's window tests (offscreen platform, set by the test
// runner's environment) before the first test and ends it after the last.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class UiEnvironment final : public ::testing::Environment {
public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

private:
  int argc_ = 1;
  char name_[16] = "frelvane_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const ui_environment =
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace

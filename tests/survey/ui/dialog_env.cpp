// Starts the kit once for every test of this program, with TRX-Flux's dialogs declared.
#include <gtest/gtest.h>

#include "kit/kit.hpp"
#include "resources/main/dialogs/dialogs.hpp"

namespace {

class KitEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    kit::start_kit();
    trx::register_main_dialogs();
  }
  void TearDown() override { kit::stop_kit(); }
};

[[maybe_unused]] ::testing::Environment* const kit_environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace

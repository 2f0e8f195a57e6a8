// Starts the kit once for every test of this program and stops it at the end.
#include <gtest/gtest.h>

#include "frame/format.hpp"
#include "kit/kit.hpp"
#include "resources/main/dialogs/dialogs.hpp"

namespace {

class KitEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    kit::start_kit();
    kit::set_number_format(&trx::format_field_number);  // as the program does
    trx::register_main_dialogs();
  }
  void TearDown() override { kit::stop_kit(); }
};

[[maybe_unused]] ::testing::Environment* const kit_environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace

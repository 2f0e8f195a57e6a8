// Starts the kit once for every test of this program and stops it at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "frame/format.hpp"
#include "kit/kit.hpp"
#include "resources/main/dialogs/dialogs.hpp"

namespace {

class KitEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    // Settings go to a folder of this run, never to the user's file.
    char folder[] = "/tmp/trx-mainwin-XXXXXX";
    if (mkdtemp(folder) != nullptr) {
      folder_ = folder;
      setenv("TRXFLUX_CONFIG_DIR", folder, 1);
    }
    kit::start_kit();
    kit::set_number_format(&trx::format_field_number);  // as the program does
    trx::register_main_dialogs();
  }
  void TearDown() override {
    kit::stop_kit();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

private:
  std::string folder_;
};

[[maybe_unused]] ::testing::Environment* const kit_environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace

// Starts the kit once for the frame GUI tests and declares their dialogs.
#include "tests/frame/ui/frame_ui_env.hpp"

#include "frame/format.hpp"
#include "kit/decl.hpp"
#include "kit/kit.hpp"
#include "resources/main/dialogs/dialogs.hpp"

namespace frame_test {

// Both declarations are static, so they last for the whole run.
void register_test_dialogs() {
  using kit::Kind;
  // Label 1052 with text "DATEANDTIME" is the placeholder the date-picker test expects to be
  // replaced.
  static const kit::DialogDecl picker{
      .id = picker_dialog,
      .title = "Angle and date",
      .controls = {
          {.id = angle_field,
           .kind = Kind::RealField,
           .text = "0.00000",  // a number, as OK's check of the number fields wants
           .row = 0,
           .col = 0,
           .min = -180,
           .max = 180,
           .format = "(f10.5)"},
          {.id = 1052, .kind = Kind::Label, .text = "DATEANDTIME", .row = 1, .col = 0},
          {.id = 1, .kind = Kind::DefaultButton, .text = "&OK", .row = 2, .col = 0},
          {.id = 2, .kind = Kind::PushButton, .text = "&Cancel", .row = 2, .col = 1},
      }};
  // This dialog also has control 1052 but with other text, so it has no placeholder and
  // create_date_picker is expected to fail on it.
  static const kit::DialogDecl plain{
      .id = no_picker_dialog,
      .title = "Plain",
      .controls = {
          {.id = 1052, .kind = Kind::Label, .text = "date", .row = 0, .col = 0},
          {.id = option_list, .kind = Kind::DropDown, .row = 1, .col = 0, .items = {"old"}},
          {.id = grid,
           .kind = Kind::Grid,
           .row = 2,
           .col = 0,
           .col_span = 2,
           .columns = {{.label = "a"}, {.label = "b"}},
           .max_rows = 5,
           .rows = 1},
          {.id = 1, .kind = Kind::DefaultButton, .text = "&OK", .row = 3, .col = 0},
          {.id = 2, .kind = Kind::PushButton, .text = "&Cancel", .row = 3, .col = 1},
      }};
  kit::register_dialog(picker);
  kit::register_dialog(plain);
}

namespace {

class KitEnvironment final : public ::testing::Environment {
public:
  // The kit is started before the number format is set and any dialog is registered, and the
  // program's dialogs are registered before the test ones.
  void SetUp() override {
    kit::start_kit();
    kit::set_number_format(&trx::format_field_number);  // as the program does
    trx::register_main_dialogs();
    register_test_dialogs();
  }
  // Runs once, after every test in the binary.
  void TearDown() override { kit::stop_kit(); }
};

// Registered during static initialisation, so Google Test runs SetUp once before the first test.
// Google Test owns the environment object.
[[maybe_unused]] ::testing::Environment* const kit_environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace
}  // namespace frame_test

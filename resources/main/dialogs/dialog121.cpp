// Dialog 121: condition deletion and decimation. The formula edit with its preset list, the
// variable, operator and function buttons that insert their text, and Test, Count, Remove.
#include "resources/main/dialogs/dialog121.hpp"

#include <string>
#include <vector>

#include "resources/main/dialogs/dialogs.hpp"

namespace trx {
namespace {

namespace ids = condition_ids;

// Pairs a control id with the text its button shows, so each group below can be written as a list
// of id and caption.
struct InsertButton {
  int id;
  const char* text;
};

// Buttons of one group, `columns` to a row.
void add_buttons(std::vector<kit::ControlDecl>& controls, int group,
                 std::initializer_list<InsertButton> buttons, int columns) {
  // i counts the buttons already placed. row = i / columns and col = i % columns fill each row
  // from left to right. With 7 columns, the ninth operator, "||" at i = 8, lands at row 1, column
  // 1.
  int i = 0;
  for (const InsertButton& b : buttons) {
    // Each button carries box = group, and its row and column are counted inside that group box.
    controls.push_back({.id = b.id,
                        .kind = kit::Kind::PushButton,
                        .text = b.text,
                        .row = i / columns,
                        .col = i % columns,
                        .box = group});
    ++i;
  }
}

// Builds the full control list in order: the fixed controls, then the three button groups, then
// the bottom row of buttons.
std::vector<kit::ControlDecl> controls() {
  using kit::Kind;
  // The three group boxes take rows 3, 4 and 5, one per group, and each spans all four columns.
  // The formula edit spans rows 1 and 2 under the preset list and holds up to 1024 characters.
  std::vector<kit::ControlDecl> c = {
      {.id = ids::formula_label, .kind = Kind::Label, .text = "Formula :", .row = 0, .col = 0},
      {.id = ids::preset_list,
       .kind = Kind::DropDown,
       .row = 0,
       .col = 1,
       .col_span = 3,
       .selection = 1,
       .items = {"field<10000 || field>80000", "GPSZ<=0 || GPSZ>200", "err>5", "lat<10||long<5",
                 "time<8.5||time>18.75", "mod(ID,2)==0"}},
      {.id = ids::formula,
       .kind = Kind::MultiEdit,
       .row = 1,
       .col = 0,
       .row_span = 2,
       .col_span = 4,
       .max_length = 1024,
       .font = {.family = "Calibri", .point_size = 18},
       .colour = 255 + 256 * 128,
       .width = 220},
      {.id = ids::variables_group,
       .kind = Kind::GroupBox,
       .text = "Variables",
       .row = 3,
       .col = 0,
       .col_span = 4},
      {.id = ids::operator_group,
       .kind = Kind::GroupBox,
       .text = "Operator",
       .row = 4,
       .col = 0,
       .col_span = 4},
      {.id = ids::functions_group,
       .kind = Kind::GroupBox,
       .text = "Functions",
       .row = 5,
       .col = 0,
       .col_span = 4},
  };
  // Twelve variables at six to a row fill two rows of the Variables box.
  add_buttons(c, ids::variables_group,
              {{ids::var_id, "ID"},
               {ids::var_pos, "pos"},
               {ids::var_field, "field"},
               {ids::var_gradient, "gradient"},
               {ids::var_corrd, "corrD"},
               {ids::var_err, "err"},
               {ids::var_lat, "lat"},
               {ids::var_long, "long"},
               {ids::var_gpsx, "GPSX"},
               {ids::var_gpsy, "GPSY"},
               {ids::var_gpsz, "GPSZ"},
               {ids::var_time, "time"}},
              6);
  // Fourteen operators at seven to a row fill two rows of the Operator box.
  add_buttons(c, ids::operator_group,
              {{ids::op_plus, "+"},
               {ids::op_minus, "-"},
               {ids::op_times, "*"},
               {ids::op_divide, "/"},
               {ids::op_power, "^"},
               {ids::op_equal, "=="},
               {ids::op_brackets, "()"},
               {ids::op_and, "&&&&"},  // shows "&&"; its declared text is "&&&&"
               {ids::op_or, "||"},
               {ids::op_greater, ">"},
               {ids::op_less, "<"},
               {ids::op_greater_equal, ">="},
               {ids::op_less_equal, "<="},
               {ids::op_not_equal, "!="}},
              7);
  // Six functions at six to a row make a single row. min, mod and max carry a comma for their two
  // arguments.
  add_buttons(c, ids::functions_group,
              {{ids::fn_abs, "abs()"},
               {ids::fn_log, "log()"},
               {ids::fn_min, "min(,)"},
               {ids::fn_sqrt, "sqrt()"},
               {ids::fn_mod, "mod(,)"},
               {ids::fn_max, "max(,)"}},
              6);
  // Row 6 lies below the three groups. Count and Remove start disabled, while Test and Cancel work
  // from the start.
  const std::vector<kit::ControlDecl> buttons = {
      {.id = ids::test, .kind = Kind::PushButton, .text = "Test", .row = 6, .col = 0},
      {.id = ids::count,
       .kind = Kind::PushButton,
       .text = "Count",
       .row = 6,
       .col = 1,
       .state = kit::state_disabled},
      {.id = ids::remove,
       .kind = Kind::PushButton,
       .text = "Remove !",
       .row = 6,
       .col = 2,
       .state = kit::state_disabled},
      {.id = ids::cancel, .kind = Kind::PushButton, .text = "Cancel", .row = 6, .col = 3},
  };
  // Appended last, so these follow the 32 group buttons, whose ids are the same ones listed in
  // condition_ids::insert_buttons.
  c.insert(c.end(), buttons.begin(), buttons.end());
  return c;
}

}  // namespace

const kit::DialogDecl& dialog121() {
  // controls() runs only once, when the static is first initialised.
  static const kit::DialogDecl d{
      .id = ids::dialog, .title = "Remove Condition", .controls = controls()};
  return d;
}

}  // namespace trx

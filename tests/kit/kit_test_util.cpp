/*
 * Declares the test dialog that holds one control of every kind and registers it with the kit
 * under all_kinds_dialog, so any test can load it by id. Controls sit on a grid of rows and two
 * columns, and col_span widens the group box, the multi-line edit and the grid to both columns.
 * The three radios name the group box as their box and join radio1's group, with radio1 checked at
 * the start.
 */
#include "tests/kit/kit_test_util.hpp"

namespace kit_test {

// Several tests call this, and each call passes the same declaration to register_dialog, so what a
// second registration of the same id does is left to the kit.
void register_test_dialogs() {
  using kit::Kind;
  // Static, so the declaration is built on the first call only and later calls reuse it. The
  // drop-down starts at selection 2 of its three items, and the grid starts with 3 of at most 20
  // rows, with its fourth column read-only.
  static const kit::DialogDecl d{
      .id = all_kinds_dialog,
      .title = "All kinds",
      .controls = {
          {.id = group_box, .kind = Kind::GroupBox, .text = "Group", .row = 0, .col = 0, .col_span = 2},
          {.id = radio1, .kind = Kind::Radio, .text = "One", .box = group_box, .check = 1},
          {.id = radio2, .kind = Kind::Radio, .text = "Two", .box = group_box, .group = radio1},
          {.id = radio3, .kind = Kind::Radio, .text = "Three", .box = group_box, .group = radio1},
          {.id = push, .kind = Kind::PushButton, .text = "Save && go", .row = 1, .col = 0},
          {.id = hidden_default, .kind = Kind::HiddenDefaultButton, .text = "hidden"},
          {.id = link_button, .kind = Kind::CommandLink, .text = "Link button", .row = 1, .col = 1},
          {.id = link_label, .kind = Kind::LinkLabel, .text = "a link", .row = 2, .col = 0},
          {.id = check, .kind = Kind::CheckBox, .text = "Check", .row = 2, .col = 1},
          {.id = label, .kind = Kind::Label, .text = "Label", .row = 3, .col = 0, .colour = 255},
          {.id = bitmap, .kind = Kind::Bitmap, .row = 3, .col = 1},
          {.id = int_field, .kind = Kind::IntField, .row = 4, .col = 0, .min = -10, .max = 1000},
          {.id = real_field, .kind = Kind::RealField, .row = 4, .col = 1, .min = -90, .max = 90, .format = "(f10.3)"},
          {.id = int_spin, .kind = Kind::IntSpinner, .row = 5, .col = 0, .min = 0, .max = 59, .step = 1},
          {.id = real_spin, .kind = Kind::RealSpinner, .row = 5, .col = 1, .min = 0, .max = 10, .step = 0.5},
          {.id = output, .kind = Kind::Output, .text = "out", .row = 6, .col = 0},
          {.id = edit, .kind = Kind::Edit, .row = 6, .col = 1, .max_length = 40},
          {.id = multi_edit, .kind = Kind::MultiEdit, .row = 7, .col = 0, .col_span = 2},
          {.id = drop_down, .kind = Kind::DropDown, .row = 8, .col = 0, .selection = 2, .items = {"a", "b", "c"}},
          {.id = edit_combo, .kind = Kind::EditCombo, .row = 8, .col = 1, .items = {"x", "y"}, .max_length = 5},
          {.id = list_single, .kind = Kind::ListSingle, .row = 9, .col = 0, .items = {"one", "two", "three"}},
          {.id = list_multi, .kind = Kind::ListMulti, .row = 9, .col = 1, .items = {"p", "q", "r", "s"}},
          {.id = progress, .kind = Kind::Progress, .row = 10, .col = 0, .min = 0, .max = 100},
          {.id = date, .kind = Kind::Date, .row = 10, .col = 1},
          {.id = grid,
           .kind = Kind::Grid,
           .row = 11,
           .col = 0,
           .col_span = 2,
           .columns = {{.width = 40, .kind = kit::CellKind::Text, .label = "Name"},
                       {.width = 40, .kind = kit::CellKind::Int, .label = "N", .format = "(i5)"},
                       {.width = 40, .kind = kit::CellKind::Real, .label = "V", .format = "(f10.3)", .min = 0, .max = 100},
                       {.width = 40, .kind = kit::CellKind::Real, .label = "RO", .state = kit::state_read_only}},
           .max_rows = 20,
           .rows = 3},
          {.id = tree, .kind = Kind::Tree, .row = 12, .col = 0, .roots = {{500, "Root"}}},
          {.id = ok, .kind = Kind::PushButton, .text = "&OK", .row = 13, .col = 0},
          {.id = cancel, .kind = Kind::PushButton, .text = "&Cancel", .row = 13, .col = 1},
          {.id = right_label, .kind = Kind::Label, .text = "Right panel", .row = 0, .col = 0, .right_panel = true},
      }};
  // Tests load the dialog only after this call, for example with dialog_load(all_kinds_dialog) in
  // the window tests.
  kit::register_dialog(d);
}

}  // namespace kit_test

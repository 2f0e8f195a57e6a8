// The kit tests' test dialogs: one with a control of every kind, and their registration. The
// scripted prompter and the queue drain are shared with other suites in test_support.hpp.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "kit/decl.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "tests/kit/test_support.hpp"

namespace kit_test {

inline constexpr int all_kinds_dialog = 9001;

// Ids of the test dialog's controls.
enum Id : int {
  ok = 1,
  cancel = 2,
  push = 10,
  hidden_default = 11,
  link_button = 12,
  link_label = 13,
  check = 14,
  radio1 = 15,
  radio2 = 16,
  radio3 = 17,
  group_box = 18,
  label = 19,
  bitmap = 20,
  int_field = 21,
  real_field = 22,
  int_spin = 23,
  real_spin = 24,
  output = 25,
  edit = 26,
  multi_edit = 27,
  drop_down = 28,
  edit_combo = 29,
  list_single = 30,
  list_multi = 31,
  progress = 32,
  date = 33,
  grid = 34,
  tree = 35,
  right_label = 36,
};

void register_test_dialogs();

}  // namespace kit_test

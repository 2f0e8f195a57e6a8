// Named ids of dialog 121, the condition deletion and decimation dialog: the dialog, its
// controls and the buttons that insert their text into the formula. Plain constants.
#pragma once

#include <array>

namespace trx::condition_ids {

inline constexpr int dialog = 121;
inline constexpr int remove = 1;  // "Remove !"
inline constexpr int cancel = 2;
inline constexpr int formula_label = 4;
inline constexpr int variables_group = 5;
inline constexpr int operator_group = 6;
inline constexpr int functions_group = 7;
inline constexpr int formula = 1214;      // the formula edit
inline constexpr int preset_list = 1215;  // the preset formulas
inline constexpr int test = 1218;
inline constexpr int count = 1223;

// Variable buttons, in the order of the evaluator's names.
inline constexpr int var_id = 1225, var_pos = 1224, var_field = 1216, var_gradient = 1217,
                     var_corrd = 1226, var_err = 182, var_lat = 1220, var_long = 1219,
                     var_gpsx = 1222, var_gpsy = 1221, var_gpsz = 1227, var_time = 183;
// Operator buttons.
inline constexpr int op_plus = 8, op_minus = 9, op_times = 10, op_divide = 11, op_power = 21,
                     op_equal = 18, op_brackets = 20, op_and = 14, op_or = 15, op_greater = 16,
                     op_less = 17, op_greater_equal = 13, op_less_equal = 19, op_not_equal = 12;
// Function buttons.
inline constexpr int fn_abs = 36, fn_log = 37, fn_min = 38, fn_sqrt = 33, fn_mod = 34, fn_max = 35;

// Every button whose text is inserted at the formula's caret.
inline constexpr std::array<int, 32> insert_buttons = {
    var_id,     var_pos,   var_field,        var_gradient,  var_corrd,    var_err, var_lat,
    var_long,   var_gpsx,  var_gpsy,         var_gpsz,      var_time,     op_plus, op_minus,
    op_times,   op_divide, op_power,         op_equal,      op_brackets,  op_and,  op_or,
    op_greater, op_less,   op_greater_equal, op_less_equal, op_not_equal, fn_abs,  fn_log,
    fn_min,     fn_sqrt,   fn_mod,           fn_max};

}  // namespace trx::condition_ids

// The condition formulas of the condition deletion and decimation tool: the variable names they
// are compiled over, the preset formulas, and compiling a typed formula for
// ST_PROCESS::remove_by_condition.
//
// Plain C++; no state. compile_condition uses the caller's evaluator (its thread rule applies:
// one thread). Failure is a value: a formula that does not compile comes back with the
// evaluator's text; nothing throws.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace trx {

class T_FORMULAEVALCLASS;

// The twelve variable names, in the order of the values remove_by_condition passes per record:
// record number from 1, Pos, Field (nT), Grad, CorrD (nT), Err, Latitude and Longitude (degrees),
// GPS_X, GPS_Y, GPS_Z, time of day in decimal hours (milliseconds included).
inline constexpr std::string_view condition_variable_names =
    "ID pos field gradient corrD err lat long GPSX GPSY GPSZ time";

// The preset formulas the formula list offers, in list order.
inline constexpr std::array<std::string_view, 6> condition_presets = {
    "field<10000 || field>80000", "GPSZ<=0 || GPSZ>200", "err>5", "lat<10||long<5",
    "time<8.5||time>18.75",       "mod(ID,2)==0"};

// Decimation: matches every record with an even record number.
inline constexpr std::string_view decimate_formula = "mod(ID,2)==0";

// The typed text as it is compiled: every carriage return and line feed becomes a blank, so a
// formula broken over lines reads as one line.
[[nodiscard]] std::string condition_formula_text(std::string_view typed);

// True when the text holds nothing but blanks, tabs, carriage returns and line feeds.
[[nodiscard]] bool is_blank_formula(std::string_view typed) noexcept;

struct ConditionCompile {
  bool compiled = false;
  std::string message{};  // the evaluator's error text without trailing blanks; empty when
                          // compiled or when the formula was blank
};

// Compiles the typed formula over condition_variable_names into `evaluator` (its names are set
// here, which releases any formula it held). A blank formula compiles nothing and comes back
// not compiled with no message (there is nothing to tell the user).
[[nodiscard]] ConditionCompile compile_condition(T_FORMULAEVALCLASS& evaluator,
                                                 std::string_view typed);

}  // namespace trx

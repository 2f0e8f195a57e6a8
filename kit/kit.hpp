// Starting and stopping the kit, its information call and its number formatting hook.
//
// start_kit creates the Qt application when none exists; stop_kit destroys every kit window and
// the application it created, and must be called before main returns. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kit {

void start_kit();
void stop_kit();
bool kit_started();

// kit_info codes.
inline constexpr int info_last_result = 4;  // last message box, file or folder dialog, modal dialog: 1 OK/Yes, else 0

int kit_info(int code);
void set_last_result(int result);

// Formats a number for a field or grid cell with a format text such as "(f10.3)", "(i5)" or
// "(g0)". The program installs its format engine at start; the built-in one understands Fw.d,
// ESw.d, Ew.d, Iw, Iw.m and G0 (fewest digits) and writes w asterisks when a value does not fit.
using NumberFormatter = std::function<std::string(double value, bool integer, std::string_view format)>;
void set_number_formatter(NumberFormatter formatter);
std::string format_number(double value, bool integer, std::string_view format);

// Parses a number shown in a field or cell; blanks around it are ignored, "1,5" is not a number.
bool parse_number(std::string_view text, double& out);

}  // namespace kit

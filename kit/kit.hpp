// Starting and stopping the kit, its information call, and numbers as fields and cells show them.
//
// start_kit creates the Qt application when none exists; stop_kit destroys every kit window and
// the application it created, and must be called before main returns. GUI thread only.
#pragma once

#include <string>
#include <string_view>

namespace kit {

void start_kit();
void stop_kit();
bool kit_started();

// kit_info codes.
inline constexpr int info_last_result =
    4;  // last message box, file or folder dialog, modal dialog: 1 OK/Yes, else 0

int kit_info(int code);
void set_last_result(int result);

// Writes a number for a field or grid cell by its format text (such as "(f10.3)", "(i5)" or
// "(g0)"; empty for none): `integer` says the field holds an integer. The format texts are
// written in the program's format language, so the program installs its engine at start
// (set_number_format, GUI thread, before any dialog shows a number); until then every number is
// written as the shortest text that reads back to it.
using NumberFormat = std::string (*)(double value, bool integer, std::string_view format);
void set_number_format(NumberFormat format);
std::string format_number(double value, bool integer, std::string_view format);

// Parses a number shown in a field or cell; blanks around it are ignored; "1,5", "nan" and
// "inf" are no numbers.
bool parse_number(std::string_view text, double& out);

}  // namespace kit

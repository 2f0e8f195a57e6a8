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

// Formats a number for a field or grid cell with a format text such as "(f10.3)", "(i5)" or
// "(g0)" through the program's one format engine; an empty format, or one that does not suit the
// value, gives the fewest characters. A value too wide for its field shows as asterisks.
std::string format_number(double value, bool integer, std::string_view format);

// Parses a number shown in a field or cell; blanks around it are ignored; "1,5", "nan" and
// "inf" are no numbers.
bool parse_number(std::string_view text, double& out);

}  // namespace kit

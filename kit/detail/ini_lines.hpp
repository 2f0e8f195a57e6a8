// The settings file's text, read and changed line by line.
//
// The file is an INI file in the settings library's notation: "[group]" lines, "key=value" lines
// whose key escapes "/" as "\" and other characters as "%XX" or "%UXXXX", values quoted where
// needed with C-style escapes, "@ByteArray(...)" for bytes that are no UTF-8 text, "@@" for a
// leading "@", ";" starting a comment, and a "\" at the end of a line continuing it. Group and key
// names match with case; when a key is there twice, the last one counts.
//
// A change touches only the value of the one key it sets: comments, blank lines, other keys,
// their spelling, the line ends and the order of the groups stay as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit::detail {

// The value of group/key in the file's text; nullopt when it is not there.
std::optional<std::string> ini_value(std::string_view file, std::string_view group,
                                     std::string_view key);

// The file's text with group/key set to value: the last line of that key gets the new value;
// a missing key is added after the last key of its group, a missing group at the end of the
// file. New lines end as the file's lines do.
std::string ini_with_value(std::string_view file, std::string_view group, std::string_view key,
                           std::string_view value);

}  // namespace kit::detail

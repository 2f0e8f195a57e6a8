// What the main window's modules take from the program's frame: language texts by id, the
// settings store and whether a language library is loaded; one place, so that the modules and
// their tests see the same texts and values.
//
// GUI thread only. Nothing fails: an id without a text gives an empty text.
#pragma once

#include <cstdint>
#include <string>

namespace trx {

// The text of a string id in the current language (English when no library gives one).
std::string app_text(int id);
// True when a language library is loaded.
bool app_has_language_library();
// Settings by index (6 "FieldToShow", 7 "ExtPar").
std::int32_t app_get_int_setting(int index, std::int32_t default_value);
bool app_put_int_setting(int index, std::int32_t value);

}  // namespace trx

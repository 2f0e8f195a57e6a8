// The registry store: texts and 32-bit numbers by key path and value name, kept in one INI file
// per user ($XDG_CONFIG_HOME/Velmorande/TRX-Flux.ini, or TRX-Flux.ini in $TRXFLUX_CONFIG_DIR).
//
// A key path such as "HKEY_CURRENT_USER\Software\Velmorande\TRX-Flux" becomes a group of the
// file, its root name included. Reads return false when the value is missing or of the wrong
// kind; writes return false when the file could not be written. A write changes only the line of
// its value (comments, blank lines, unknown keys and line ends stay as the user left them), under
// a lock file beside the settings file that every process of it meets, and replaces the file
// atomically; writing the value already stored leaves the file untouched. Any thread, one at a
// time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

inline constexpr int registry_text = 1;
inline constexpr int registry_int32 = 4;

std::string registry_file_path();

bool registry_get_text(std::string_view key, std::string_view name, std::string& value);
bool registry_put_text(std::string_view key, std::string_view name, std::string_view value);
bool registry_get_int(std::string_view key, std::string_view name, std::int32_t& value);
bool registry_put_int(std::string_view key, std::string_view name, std::int32_t value);

}  // namespace kit

// The settings store: named values of the program's settings key (group "HKLM" of the per-user
// settings file, see kit/registry.hpp), addressed by a small index.
//
// | index | value name     | kind    | content                                        |
// |   0   | "Default"      | text    | the key's default value                        |
// |   5   | "LastPath"     | text    | last folder of a file dialog, trailing "/"     |
// |   6   | "FieldToShow"  | int32   | column mask of the data sheet                  |
// |   7   | "ExtPar"       | text    | T_TRXEXTPAR in its text form                   |
// (1 "ProductVersion" and 2 "InstallPath" are named but never read or written.) File dialogs
// read "LastPath" through last_folder(), where a missing value means the program folder.
//
// GUI thread only (the registry calls themselves are thread-safe). Failure is not reported to
// the user: a missing value gives the default (integers) or length 0 (texts); writes return
// false when the settings file could not be written, and callers may ignore that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/trxextpar.hpp"

namespace trx {

class ST_KPSETTING final {
public:
  // Indexes of the value names.
  static constexpr int default_value = 0;
  static constexpr int product_version = 1;
  static constexpr int install_path = 2;
  static constexpr int last_path = 5;
  static constexpr int field_to_show = 6;
  static constexpr int ext_par = 7;

  // Default column mask of the data sheet (-90113 as a signed value).
  static constexpr std::int32_t field_to_show_default = static_cast<std::int32_t>(0xFFFE9FFFu);

  // The key in the registry store and the value name of an index ("" for an unknown index).
  static constexpr std::string_view key = "HKLM";
  static std::string_view value_name(int index);

  // The integer value; when it is missing (or not a number), the default when one is given,
  // else 0. A value stored as an unsigned 32-bit number (4294877183) reads as its signed
  // form (-90113).
  std::int32_t get_int_value(int index,
                             std::optional<std::int32_t> default_value = std::nullopt) const;

  // Clears out, then fills it with the value; returns its length, 0 when missing or empty.
  int get_string_value(int index, std::string& out) const;

  bool put_int_value(int index, std::int32_t value);
  // Writes the text without trailing blanks; index 0 writes the key's default value.
  bool put_string_value(int index, std::string_view text);
  // Writes the folder part of the path, up to and including its last "/"; a blank path
  // writes the program folder with its trailing "/".
  bool put_folder_value(int index, std::string_view path);
};

// The program's settings store.
ST_KPSETTING& kp_setting();

// The folder a file dialog starts in: "LastPath", or the program folder while "LastPath" is
// empty (a fresh settings store), so that no dialog starts in whatever folder the program was
// started from.
std::string last_folder();

}  // namespace trx

// The settings store over the kit's registry store.
#include "frame/ui/kp_setting.hpp"

#include <charconv>
#include <cstdint>

#include "kit/registry.hpp"
#include "platform/program_dir.hpp"

namespace trx {

namespace {

// Removes trailing spaces only, not tabs or line ends. The string reader and both text writers use
// it, so a stored text never ends in blank padding.
std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// Only the six index constants have a name. Indexes 3, 4 and any other give an empty name, which
// every getter and setter below treats as failure before it touches the registry store.
std::string_view ST_KPSETTING::value_name(int index) {
  switch (index) {
    case default_value:
      return "Default";
    case product_version:
      return "ProductVersion";
    case install_path:
      return "InstallPath";
    case last_path:
      return "LastPath";
    case field_to_show:
      return "FieldToShow";
    case ext_par:
      return "ExtPar";
    default:
      return {};
  }
}

std::int32_t ST_KPSETTING::get_int_value(int index,
                                         std::optional<std::int32_t> default_value) const {
  const std::string_view name = value_name(index);
  std::string text;
  if (!name.empty() && kit::registry_get_text(key, name, text)) {
    // Stored as a 32-bit number: the signed and the unsigned spelling are the same value.
    std::int64_t v = 0;
    // The text is parsed into 64 bits so that both the signed and the unsigned 32-bit spelling
    // fit. The whole text must be consumed, so "12 " or "12x" falls back to the default.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size() && v >= INT32_MIN &&
        v <= UINT32_MAX) {
      // Going through uint32 keeps the bit pattern. 4294877183 becomes 0xFFFE9FFF and reads as
      // -90113, while -90113 passes through unchanged.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
  }
  return default_value.value_or(0);
}

int ST_KPSETTING::get_string_value(int index, std::string& out) const {
  out.clear();
  const std::string_view name = value_name(index);
  std::string text;
  // A missing value and an unknown index both leave out empty, so the returned 0 cannot tell them
  // apart from a stored empty text.
  if (name.empty() || !kit::registry_get_text(key, name, text)) return 0;
  out = trim_right(text);
  return static_cast<int>(out.size());
}

bool ST_KPSETTING::put_int_value(int index, std::int32_t value) {
  const std::string_view name = value_name(index);
  return !name.empty() && kit::registry_put_int(key, name, value);
}

bool ST_KPSETTING::put_string_value(int index, std::string_view text) {
  const std::string_view name = value_name(index);
  return !name.empty() && kit::registry_put_text(key, name, trim_right(text));
}

bool ST_KPSETTING::put_folder_value(int index, std::string_view path) {
  const std::string_view trimmed = trim_right(path);
  // An empty path, or one of only spaces and tabs, stores the program folder instead.
  if (trimmed.find_first_not_of(" \t") == std::string_view::npos)
    return put_string_value(index, program_dir());
  const auto slash = trimmed.find_last_of('/');
  // "/data/run.txt" stores "/data/", keeping the slash. A path without any slash stores an empty
  // text.
  return put_string_value(
      index, slash == std::string_view::npos ? std::string_view() : trimmed.substr(0, slash + 1));
}

ST_KPSETTING& kp_setting() {
  static ST_KPSETTING instance;
  return instance;
}

std::string last_folder() {
  std::string folder;
  // Zero length covers a missing value and an empty one alike.
  if (kp_setting().get_string_value(ST_KPSETTING::last_path, folder) == 0) folder = program_dir();
  return folder;
}

}  // namespace trx

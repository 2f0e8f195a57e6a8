// Fuzzes language files and the language archive, and formatting with hostile translations.
#include "updater/core/language.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  frelvane::CLanguage lang;
  lang.Parse(bytes);
  (void)lang.Format("MAIN", "Copying files[%d/%d]...", {int64_t{1}, int64_t{2}});
  (void)lang.Format("MAIN", "unzip ok[%s]", {std::string("a")});
  frelvane::CLanguage back;
  (void)back.LoadArchive(lang.SaveBytes());
  frelvane::CLanguage archive;
  (void)archive.LoadArchive(bytes);
  return 0;
}

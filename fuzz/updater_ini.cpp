// Fuzzes the ini parser and editor: any bytes parse, and an edit reads back.
#include "updater/core/ini.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  frelvane::IniDocument doc = frelvane::IniDocument::Parse(text);
  (void)doc.Get("Frelvane", "Log");
  const std::string value = "v";
  doc.Set("Frelvane", "Log", &value);
  if (frelvane::IniDocument::Parse(doc.Text()).Get("Frelvane", "Log") != value) std::abort();
  doc.Set("Frelvane", "Log", nullptr);
  (void)frelvane::IniDocument::Parse(doc.Text());
  return 0;
}

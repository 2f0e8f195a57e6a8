// Fuzzes the list archive loader: a damaged archive adds nothing, a loaded one saves and loads again.
#include "updater/core/downloadlist.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  frelvane::DownLoadList list;
  if (!list.LoadBytes(bytes)) {
    if (list.GetCount() != 0 || !list.includeUrls().empty()) std::abort();
    return 0;
  }
  frelvane::DownLoadList again;
  if (!again.LoadBytes(list.Serialize())) std::abort();
  if (again.GetCount() != list.GetCount()) std::abort();
  return 0;
}

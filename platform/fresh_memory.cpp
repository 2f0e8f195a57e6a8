// Huge-page advice and mapping-in of large fresh blocks (Linux madvise; elsewhere nothing).
#include "platform/fresh_memory.hpp"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace trx {

#if defined(__linux__)
namespace {

// Advises the part of [begin, end) made of whole units of `unit` bytes (a power of two).
void advise_aligned(std::uintptr_t begin, std::uintptr_t end, std::uintptr_t unit,
                    int advice) noexcept {
  const std::uintptr_t first = (begin + unit - 1) & ~(unit - 1);
  const std::uintptr_t last = end & ~(unit - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace

void prepare_fresh_memory(void* data, std::size_t bytes) noexcept {
  static const std::uintptr_t page = [] {
    const long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::uintptr_t>(n) : std::uintptr_t{4096};
  }();
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t end = begin + bytes;
  if (data == nullptr || end < begin) return;
#ifdef MADV_HUGEPAGE
  if (bytes >= 2 * huge) advise_aligned(begin, end, huge, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  advise_aligned(begin, end, page, MADV_POPULATE_WRITE);
#endif
}
#else
void prepare_fresh_memory(void*, std::size_t) noexcept {}
#endif

// The slices end at multiples of fresh_memory_slice (a multiple of the huge page size), so the
// huge pages inside the block are advised as they are in one call.
bool prepare_fresh_memory(void* data, std::size_t bytes, const std::function<bool()>& go_on) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t end = begin + bytes;
  if (data == nullptr || end < begin) return go_on();
  for (std::uintptr_t at = begin; at < end;) {
    if (!go_on()) return false;
    const std::uintptr_t next = std::min(end, (at / fresh_memory_slice + 1) * fresh_memory_slice);
    prepare_fresh_memory(reinterpret_cast<void*>(at), next - at);
    at = next;
  }
  return true;
}

}  // namespace trx

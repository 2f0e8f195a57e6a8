// A replacement of the global operator new that fails on request, for tests of behaviour under
// memory exhaustion. It replaces operator new for the whole executable: include this header in
// exactly one source file of a test executable.
#pragma once

#include <cstdlib>
#include <new>

namespace failing_new {
inline long allocations_left = -1;  // allocations left before every further one fails; -1: off
inline long allocations = 0;        // allocations made since the test last reset the count
inline bool paused = false;         // true: nothing fails (a test's own bookkeeping)
// Only allocations of at least this many bytes count down and fail (0: every allocation), so a
// test can make a large array fail while the GUI's small allocations go on.
inline std::size_t from_size = 0;
}  // namespace failing_new

void* operator new(std::size_t size) {
  ++failing_new::allocations;
  if (!failing_new::paused && failing_new::allocations_left >= 0 &&
      size >= failing_new::from_size) {
    if (failing_new::allocations_left == 0) throw std::bad_alloc();
    --failing_new::allocations_left;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The replacement new takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

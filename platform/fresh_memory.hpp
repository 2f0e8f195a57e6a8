// A hint for large blocks of fresh memory about to be written in full: back them with huge
// pages where the system offers them on request, and map their pages in with one call.
//
// Each first touch of a fresh page costs a fault, and on some virtual machines a fault costs
// far more than writing the page; huge pages cut the number of faults 512-fold. Only a hint:
// where the system refuses it (or has no such calls) the pages fault in on first use as usual.
//
// Thread rule: any thread; the block belongs to the caller. Never fails and never throws.
#pragma once

#include <cstddef>
#include <functional>

namespace trx {

// Advises the bytes from data (the whole pages inside them; huge pages only for the aligned
// parts of a block of at least 4 MiB) and maps them in. The contents are not changed.
void prepare_fresh_memory(void* data, std::size_t bytes) noexcept;

// The same in slices of at most fresh_memory_slice bytes, asking `go_on` before each, so that a
// block of gigabytes can be given up within a fraction of a second; false, with the rest left
// as it is, once `go_on` returned false.
inline constexpr std::size_t fresh_memory_slice = std::size_t{32} << 20;
bool prepare_fresh_memory(void* data, std::size_t bytes, const std::function<bool()>& go_on);

}  // namespace trx

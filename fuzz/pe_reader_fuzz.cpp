// Fuzz target: the PE resource reader of the language libraries must refuse or read any bytes
// without reading out of bounds, hanging or allocating without limit.
#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/pe_resources.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trx::PeResources r;
  if (!trx::PeResources::parse(std::span<const std::uint8_t>(data, size), r)) return 0;
  for (std::uint32_t id : {0u, 1u, 15u, 16u, 39u, 301u, 3001u, 6001u, 9001u, 9008u})
    (void)r.string(id);
  for (std::uint32_t id : {201u, 202u}) {
    if (auto dib = r.bitmap(id)) {
      (void)trx::bmp_file_from_dib(*dib);
      (void)trx::dib_size(*dib);
    }
  }
  return 0;
}

// PCX image writer and reader: 24-bit pictures as three 8-bit colour planes with run-length
// encoding (version 5). Pure functions of bytes, no Qt.
//
// encode_pcx fails (empty result) for an empty picture or one wider or higher than 65535 pixels.
// decode_pcx reads what encode_pcx writes (and 8-bit paletted files); it checks every length
// against the data and returns false on a damaged file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kit {

// `rgb` holds width * height pixels 0x??RRGGBB row by row from the top.
std::vector<std::uint8_t> encode_pcx(int width, int height, std::span<const std::uint32_t> rgb);
bool decode_pcx(std::span<const std::uint8_t> data, int& width, int& height,
                std::vector<std::uint32_t>& rgb);

}  // namespace kit

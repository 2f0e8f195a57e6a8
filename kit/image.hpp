// Pictures from the bytes of an image file (BMP, PNG, ...) as kit pixmaps, for menu marks and
// the like. Any thread; nothing is shown.
#pragma once

#include <cstdint>
#include <span>

#include "kit/decl.hpp"

namespace kit {

// The picture the bytes hold, or an empty pixmap (width 0) when they hold no picture Qt reads.
Pixmap pixmap_from_image_data(std::span<const std::uint8_t> bytes);

}  // namespace kit

// The pictures of .bmp files as the program's resources hold them:
// uncompressed, 24 or 32 bits a pixel, rows from the bottom or from the top.
#pragma once

#include <cstdint>
#include <span>

#include "controls/pixel_image.h"

// Empty for anything else, or for a file cut short.
PixelImage DecodeBmp(std::span<const std::uint8_t> file);

// The program's bitmaps by resource number, as their .bmp files hold them.
#pragma once

#include <cstdint>
#include <span>

// Empty when the program has no bitmap of that number.
std::span<const std::uint8_t> BitmapData(int id);

// The program's icon, drawn in code: a rounded accent-blue square with a white play triangle.
// The main window shows it, and the build writes it out as the desktop entry's PNG files.
#pragma once

#include <array>
#include <cstdint>

namespace zuvan {

// 32 x 32 pixels, 4 bytes each (red, green, blue, straight alpha), rows from the top.
using IconPixels = std::array<std::uint8_t, 32 * 32 * 4>;
const IconPixels& window_icon();

}  // namespace zuvan

#pragma once

#include <array>
#include <cstdint>

namespace ledges::platform {

class Page;

// The standard 16 EGA colours as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Bytes R, G, B, A per pixel, top row first: the layout of a 640x350 frame.
inline constexpr int kRgbaFrameBytes = 640 * 350 * 4;

// Converts the page through the palette into an RGBA frame of kRgbaFrameBytes,
// with the processor's byte shuffles where it has them.
void page_to_rgba(const Page& page, std::uint8_t* rgba);
// The same conversion on any processor; page_to_rgba falls back on it.
void page_to_rgba_portable(const Page& page, std::uint8_t* rgba);

}  // namespace ledges::platform

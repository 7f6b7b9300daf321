#pragma once

#include <array>
#include <cstdint>

namespace ledges::platform {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 14;

// One row a byte, top row first; the high bit is the leftmost pixel.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

// The glyph of every byte the text screen can print, indexed by the byte in
// code page 437. Generated at build time from the console font.
extern const std::array<Glyph, 256> kGlyphs;

}  // namespace ledges::platform

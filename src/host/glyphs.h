#pragma once
// The 8x16 glyphs of code page 437, generated at build time from the VGA console font.
#include <cstdint>

namespace corvane {

// kGlyphs[c][y] is row y of character c; bit 7 is the leftmost pixel.
extern const std::uint8_t kGlyphs[256][16];

}  // namespace corvane

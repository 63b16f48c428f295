#pragma once
// PSF console fonts (versions 1 and 2, 8 pixels wide, 16 high, with a Unicode table):
// the glyphs of the 256 code page 437 characters.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace corvane {

struct Cp437Glyphs {
  std::array<std::array<std::uint8_t, 16>, 256> rows{};  // blank where the font has none
  std::vector<int> missing;  // the codes (other than 0) the font has no glyph for
};

// A file that is not such a font; what() names the fault.
struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The glyphs of an uncompressed PSF file. Throws FontError.
Cp437Glyphs ReadPsfFont(const std::vector<unsigned char>& data);

}  // namespace corvane

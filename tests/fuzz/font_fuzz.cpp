// The console font that the build turns into the screen's glyphs (a PSF file, here
// uncompressed): a font is read or refused with a message, never read beyond its end.
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "psf_font.h"

namespace corvane::fuzz {

int FuzzFont(const std::uint8_t* data, std::size_t size) {
  Cp437Glyphs glyphs;
  try {
    glyphs = ReadPsfFont(std::vector<unsigned char>(data, data + size));
  } catch (const FontError& e) {
    Require(e.what()[0] != '\0', "a font is refused without a message");
    return 0;
  }
  for (std::uint8_t row : glyphs.rows[0]) Require(row == 0, "code 0 is not blank");
  for (int c : glyphs.missing) {
    Require(c > 0 && c < 256, "a missing code is out of range");
    for (std::uint8_t row : glyphs.rows[static_cast<std::size_t>(c)])
      Require(row == 0, "a code without a glyph is not blank");
  }
  return 0;
}

}  // namespace corvane::fuzz

#include "psf_font.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace corvane {
namespace {

using ::testing::HasSubstr;

void Put32(std::vector<unsigned char>& d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A PSF2 font whose header says `glyphs` glyphs of `charSize` bytes, `height` rows high,
// from `offset` on. At offset 32 the file holds two such glyphs (glyph g filled with
// g + 1) and a Unicode table that gives glyph 1 the letter A.
std::vector<unsigned char> Psf2(std::uint32_t glyphs, std::uint32_t charSize,
                                std::uint32_t offset = 32, std::uint32_t height = 16) {
  std::vector<unsigned char> d(32);
  const unsigned char magic[] = {0x72, 0xB5, 0x4A, 0x86};
  std::memcpy(d.data(), magic, 4);
  Put32(d, 8, offset);
  Put32(d, 12, 1);  // has a Unicode table
  Put32(d, 16, glyphs);
  Put32(d, 20, charSize);
  Put32(d, 24, height);
  Put32(d, 28, 8);
  if (offset == 32) {
    for (std::uint32_t g = 0; g < 2; ++g)
      d.insert(d.end(), charSize, static_cast<unsigned char>(g + 1));
    d.push_back(0xFF);  // glyph 0: nothing
    d.push_back('A');
    d.push_back(0xFF);
  }
  return d;
}

TEST(PsfFont, AGlyphOfTheTableIsTheCharactersRows) {
  Cp437Glyphs glyphs = ReadPsfFont(Psf2(2, 16));
  EXPECT_EQ(glyphs.rows['A'][0], 2);
  EXPECT_EQ(glyphs.rows['A'][15], 2);
  EXPECT_EQ(glyphs.rows['B'][0], 0);
  EXPECT_THAT(glyphs.missing, ::testing::Contains('B'));
}

// Headers that do not describe an 8 by 16 font inside the file are refused with the
// fault named, and nothing beyond the file is read.
TEST(PsfFont, AHeaderThatDoesNotFitTheFileIsRefused) {
  struct Case {
    std::vector<unsigned char> font;
    std::string fault;
  } cases[] = {
      {Psf2(2, 8), "not 16 pixels high"},   // glyphs of 8 bytes: rows from the next one
      {Psf2(2, 32), "not 16 pixels high"},  // of 32 bytes
      {Psf2(2, 16, 32, 14), "not 16 pixels high"},
      {Psf2(2, 16, 0xFFFFFF00u), "cut short"},     // glyphs far beyond the file
      {Psf2(0x10000000u, 16, 0x20), "cut short"},  // more glyphs than the file holds
      {{0x36, 0x04, 0x02, 0x10}, "cut short"},     // a PSF1 header alone
      {{0x36, 0x04, 0x00, 0x10}, "no Unicode table"},
      {{'h', 'e', 'l', 'l', 'o'}, "not a PSF font"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    try {
      ReadPsfFont(c.font);
      ADD_FAILURE() << "read";
    } catch (const FontError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.fault));
    }
  }
}

}  // namespace
}  // namespace corvane

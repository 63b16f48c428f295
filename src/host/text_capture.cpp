/*
 * Turns a drawn frame back into text by matching the pixels of its cells against the font.
 * CellCharacter reduces one cell to a 16-byte bitmap and looks it up in an index built from
 * kGlyphs on first use. ScreenText joins those characters into UTF-8 rows, which WriteScreenText
 * saves.
 */
#include "host/text_capture.h"

#include <array>
#include <fstream>
#include <map>
#include <stdexcept>

#include "host/cp437_text.h"
#include "host/glyphs.h"

namespace corvane {

namespace {

using Pattern = std::array<std::uint8_t, 16>;

// Glyph pattern -> character. Where glyphs look alike the plain ASCII one wins, then
// the lower code; the empty pattern is the blank.
const std::map<Pattern, unsigned char>& GlyphIndex() {
  static const std::map<Pattern, unsigned char> index = [] {
    std::map<Pattern, unsigned char> m;
    auto add = [&](int c) {
      Pattern p;
      for (int y = 0; y < 16; ++y) p[y] = kGlyphs[c][y];
      // emplace ignores a pattern already present, so the order of the add calls below sets which
      // code wins.
      m.emplace(p, static_cast<unsigned char>(c));
    };
    add(' ');
    for (int c = 33; c < 127; ++c) add(c);
    for (int c = 127; c < 256; ++c) add(c);
    for (int c = 1; c < 32; ++c) add(c);
    return m;
  }();
  return index;
}

}  // namespace

unsigned char CellCharacter(const Frame& frame, int row, int column) {
  // Row 2, column 3 starts at pixel x 16, y 16.
  int x0 = (column - 1) * 8, y0 = (row - 1) * 16;
  int ink = 0;
  Pattern p{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      int c = frame.At(x0 + x, y0 + y);
      if (c == 0) continue;
      if (ink != 0 && c != ink) return ' ';
      ink = c;
      // The leftmost pixel is the high bit: x 0 sets 0x80, x 7 sets 0x01.
      p[y] |= static_cast<std::uint8_t>(0x80 >> x);
    }
  auto found = GlyphIndex().find(p);
  return found == GlyphIndex().end() ? ' ' : found->second;
}

std::vector<std::string> ScreenText(const Frame& frame) {
  std::vector<std::string> lines;
  for (int row = 1; row <= kTextRows; ++row) {
    std::string line;
    std::size_t kept = 0;
    for (int column = 1; column <= kTextColumns; ++column) {
      unsigned char c = CellCharacter(frame, row, column);
      line += Cp437ToUtf8(c);
      // A length in bytes, not columns, since one character may take several UTF-8 bytes.
      if (c != ' ') kept = line.size();
    }
    line.resize(kept);
    lines.push_back(line);
  }
  return lines;
}

void WriteScreenText(const std::string& path, const Frame& frame) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : ScreenText(frame)) out << line << '\n';
  // Closing flushes the buffer, so a late write error shows in the test below.
  out.close();
  if (!out) throw std::runtime_error("cannot write the text file " + path);
}

}  // namespace corvane

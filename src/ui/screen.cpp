/*
 * Draws lines, boxes, text and saved blocks into the one screen, M.screen, which holds a byte per
 * pixel, row after row. Text is drawn from state set beforehand: SetTextPosition and SetColour
 * only store values, which WriteText then uses, moving the position on. Operations that alter the
 * pixels, the palette or the mode also raise the screen's version number.
 */
#include "ui/screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "host/glyphs.h"
#include "state.h"

namespace corvane {

namespace {

Screen& Scr() {
  return M.screen;
}

// Clips pixel by pixel, so callers may pass coordinates off the screen. The mask keeps the colour
// within 0 to 15.
void Plot(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  Scr().pixels[y * kScreenWidth + x] = static_cast<std::uint8_t>(colour & 15);
}

void Changed() {
  ++Scr().version;
}

}  // namespace

void EnterGraphicsMode() {
  Screen& s = Scr();
  s.graphics = true;
  std::fill(s.pixels.begin(), s.pixels.end(), 0);
  s.textRow = 1;
  s.textColumn = 1;
  Changed();
}

void LeaveGraphicsMode() {
  Scr().graphics = false;
  Changed();
  if (M.host) M.host->TextMode();
}

void ClearScreen() {
  Screen& s = Scr();
  std::fill(s.pixels.begin(), s.pixels.end(), 0);
  s.textRow = 1;
  s.textColumn = 1;
  Changed();
}

void SetPaletteEntry(int index, Rgb rgb) {
  Scr().palette[index & 15] = rgb;
  Changed();
}

void RestoreDefaultPalette() {
  Scr().palette = DefaultPalette();
  Changed();
}

// Both end points are drawn, and the ends may be given in either order.
void Line(int x1, int y1, int x2, int y2, int colour) {
  // Bresenham; the toolkit only draws horizontal and vertical lines.
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    // Doubled once, before either step, so one pass can move in both directions: (0, 0) to (2, 1)
    // visits (1, 1) on the way.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
  Changed();
}

void Box(int x1, int y1, int x2, int y2, int colour) {
  Line(x1, y1, x2, y1, colour);
  Line(x1, y2, x2, y2, colour);
  Line(x1, y1, x1, y2, colour);
  Line(x2, y1, x2, y2, colour);
}

void FilledBox(int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  // A box wholly to the right of the screen must fill nothing: x from 700 to 710 is clipped to
  // 639, and the count of -60 becomes 0.
  for (int y = y1; y <= y2; ++y)
    std::fill_n(Scr().pixels.begin() + y * kScreenWidth + x1, std::max(0, x2 - x1 + 1),
                static_cast<std::uint8_t>(colour & 15));
  Changed();
}

void SetTextPosition(int row, int column) {
  Scr().textRow = row;
  Scr().textColumn = column;
}

void SetColour(int colour) {
  Scr().colour = colour & 15;
}

namespace {

// The eight pixels of a glyph's row of bits (the leftmost pixel is the top bit): 0xFF
// where it is set, as the bytes of one word, so that a row is drawn in one store.
const std::array<std::uint64_t, 256>& PixelMasks() {
  // Built once, on the first call, and shared afterwards.
  static const std::array<std::uint64_t, 256> masks = [] {
    std::array<std::uint64_t, 256> words{};
    for (int bits = 0; bits < 256; ++bits) {
      std::uint8_t pixels[8];
      for (int x = 0; x < 8; ++x) pixels[x] = (bits & (0x80 >> x)) ? 0xFF : 0;
      // Copying the bytes keeps the leftmost pixel first in memory whatever the machine's byte
      // order.
      std::memcpy(&words[bits], pixels, sizeof pixels);
    }
    return words;
  }();
  return masks;
}

}  // namespace

void WriteText(std::string_view text, bool lineBreak) {
  Screen& s = Scr();
  // The place and the pixels in locals: a store through the pixels' bytes could be a
  // store to the screen's own fields, which would then be read again at every row.
  int row = s.textRow, column = s.textColumn;
  std::uint8_t* const pixels = s.pixels.data();
  const std::array<std::uint64_t, 256>& masks = PixelMasks();
  // Repeats the colour in all eight bytes: colour 15 becomes 0x0F0F0F0F0F0F0F0F. ANDed with a
  // mask, it leaves the colour where the glyph is set and 0 elsewhere.
  const std::uint64_t ink = 0x0101010101010101ULL * static_cast<std::uint8_t>(s.colour);
  for (unsigned char c : text) {
    // Tested before a character is drawn, not after: text ending in column 80 leaves the column at
    // 81, and the next character written moves to the new row.
    if (column > kTextColumns) {
      column = 1;
      ++row;
    }
    // The cells are written directly, without Plot's clipping, so this test keeps the writes
    // inside the pixels. A character outside the grid is not drawn but still advances the column.
    if (row >= 1 && row <= kTextRows && column >= 1) {
      std::uint8_t* cell = pixels + (row - 1) * 16 * kScreenWidth + (column - 1) * 8;
      const std::uint8_t* glyph = kGlyphs[c];
      for (int y = 0; y < 16; ++y) {
        const std::uint64_t bits = masks[glyph[y]] & ink;
        std::memcpy(cell + y * kScreenWidth, &bits, sizeof bits);
      }
    }
    ++column;
  }
  if (lineBreak) {
    column = 1;
    ++row;
  }
  s.textRow = row;
  s.textColumn = column;
  Changed();
}

PixelBlock SaveBlock(int x1, int y1, int x2, int y2) {
  PixelBlock b;
  b.width = std::max(0, x2 - x1 + 1);
  b.height = std::max(0, y2 - y1 + 1);
  b.pixels.assign(static_cast<std::size_t>(b.width) * b.height, 0);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      int sx = x1 + x, sy = y1 + y;
      // Pixels off the screen stay 0 in the block, which keeps its full size. RestoreBlock can
      // therefore use the same corner, and Plot drops those pixels again.
      if (sx >= 0 && sy >= 0 && sx < kScreenWidth && sy < kScreenHeight)
        b.pixels[y * b.width + x] = Scr().At(sx, sy);
    }
  return b;
}

void RestoreBlock(const PixelBlock& block, int x1, int y1) {
  for (int y = 0; y < block.height; ++y)
    for (int x = 0; x < block.width; ++x) Plot(x1 + x, y1 + y, block.pixels[y * block.width + x]);
  Changed();
}

void Beep() {
  // Counted even when there is no host to sound it.
  ++Scr().beeps;
  if (M.host) M.host->Beep();
}

void DrawPanel(int x1, int y1, int x2, int y2) {
  FilledBox(x1, y1, x2, y2, 0);
  DrawBevel(x1, y1, x2, y2);
}

void DrawBevel(int x1, int y1, int x2, int y2) {
  // Each white line ends one pixel sooner than the one outside it, and the grey lines start
  // correspondingly later. The two colours meet along a diagonal at the top right and bottom left
  // corners without sharing a pixel.
  Line(x1, y1, x2, y1, 15);
  Line(x1, y1 + 1, x2 - 1, y1 + 1, 15);
  Line(x1, y1 + 2, x2 - 2, y1 + 2, 15);
  Line(x1, y1, x1, y2, 15);
  Line(x1 + 1, y1, x1 + 1, y2 - 1, 15);
  Line(x1 + 2, y1, x1 + 2, y2 - 2, 15);
  Line(x1 + 3, y2 - 2, x2, y2 - 2, 8);
  Line(x1 + 2, y2 - 1, x2, y2 - 1, 8);
  Line(x1 + 1, y2, x2, y2, 8);
  Line(x2 - 2, y1 + 3, x2 - 2, y2, 8);
  Line(x2 - 1, y1 + 2, x2 - 1, y2, 8);
  Line(x2, y1 + 1, x2, y2, 8);
}

// Uses the current row and ends with a line break, so successive calls write successive rows. Ten
// characters start at column 35.
void CenterText(std::string_view text) {
  int column = 40 - static_cast<int>(text.size()) / 2;
  // A text wider than the screen starts at column 1 rather than off its left edge.
  SetTextPosition(Scr().textRow, std::max(column, 1));
  WriteText(text, true);
}

}  // namespace corvane

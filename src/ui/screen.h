#pragma once
// The 640x480 16-colour screen with its 80x30 grid of 8x16 text cells, the
// palette, the drawing operations every window uses, and the raised panel.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/frame.h"

namespace corvane {

// The frame the host shows, with the drawing state of the program around it.
struct Screen : Frame {
  int textRow = 1;
  int textColumn = 1;
  int colour = 15;
  // Pointer visibility level: shown only at 0; each hide lowers it, each show raises
  // it but never above 0. -1 after a mouse reset.
  int pointerLevel = -1;
  long beeps = 0;
};

// A saved copy of an inclusive rectangle of pixels.
struct PixelBlock {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Screen operations, all on the one screen (M.screen). Coordinates are pixels;
// lines and boxes are clipped to the screen.
void EnterGraphicsMode();
void LeaveGraphicsMode();
void ClearScreen();
void SetPaletteEntry(int index, Rgb rgb);
void RestoreDefaultPalette();
void Line(int x1, int y1, int x2, int y2, int colour);
void Box(int x1, int y1, int x2, int y2, int colour);
void FilledBox(int x1, int y1, int x2, int y2, int colour);
void SetTextPosition(int row, int column);
void SetColour(int colour);
// Draws each character into its cell (glyph pixels in the current colour, the rest
// of the cell in colour 0) and advances; past column 80 it goes on at column 1 of
// the next row. With a line break, moves to column 1 of the next row afterwards.
void WriteText(std::string_view text, bool lineBreak = false);
PixelBlock SaveBlock(int x1, int y1, int x2, int y2);
void RestoreBlock(const PixelBlock& block, int x1, int y1);
void Beep();

// Toolkit services.
void DrawPanel(int x1, int y1, int x2, int y2);
// The raised panel's bevel alone (three white lines along the top and left, three
// dark-grey along the bottom and right), leaving the face as it is.
void DrawBevel(int x1, int y1, int x2, int y2);
void CenterText(std::string_view text);

}  // namespace corvane

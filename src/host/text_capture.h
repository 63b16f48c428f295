#pragma once
// The screen's text, recognised from the glyphs in its 80x30 cells.
#include <string>
#include <vector>

#include "host/frame.h"

namespace corvane {

// Code page 437 character shown in the cell (row, column), both from 1: a cell
// whose pixels are colour 0 plus at most one other colour forming a glyph of the
// font. Anything else (pictures, lines, several colours) reads as a blank.
unsigned char CellCharacter(const Frame& frame, int row, int column);
// The 30 rows as UTF-8 lines, trailing blanks removed.
std::vector<std::string> ScreenText(const Frame& frame);
// Writes ScreenText, one line each. Throws std::runtime_error naming the file.
void WriteScreenText(const std::string& path, const Frame& frame);

}  // namespace corvane

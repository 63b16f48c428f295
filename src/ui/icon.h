#pragma once
// The program's icon: a 3.5-inch floppy disk in the 16-colour palette, drawn with the
// screen operations so that it looks like the program itself.
namespace corvane {

inline constexpr int kIconSize = 16;
// The colour around the disk, left transparent in the icon files.
inline constexpr int kIconBackground = 13;

// Draws the icon with its top left corner at (x, y).
void DrawIcon(int x, int y);

}  // namespace corvane

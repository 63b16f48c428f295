#include "ui/icon.h"

#include "ui/screen.h"

namespace corvane {

void DrawIcon(int x, int y) {
  constexpr int kBlack = 0, kBlue = 1, kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9;
  constexpr int kWhite = 15;
  auto box = [&](int x1, int y1, int x2, int y2, int colour) {
    FilledBox(x + x1, y + y1, x + x2, y + y2, colour);
  };
  box(0, 0, 15, 15, kBlue);
  box(15, 0, 15, 0, kIconBackground);  // the cut corner
  box(14, 0, 14, 0, kIconBackground);
  box(15, 1, 15, 1, kIconBackground);
  box(15, 2, 15, 15, kBlack);  // the shadow of the right and bottom edges
  box(0, 15, 15, 15, kBlack);
  box(4, 0, 11, 5, kLightGrey);  // the metal shutter and its window
  box(5, 1, 7, 4, kDarkGrey);
  box(2, 8, 13, 14, kWhite);  // the label, with two written lines
  box(3, 10, 12, 10, kLightBlue);
  box(3, 12, 10, 12, kLightBlue);
  box(1, 13, 1, 14, kBlack);  // the write-protect hole
}

}  // namespace corvane

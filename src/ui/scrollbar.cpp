#include "ui/scrollbar.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "state.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {

namespace {

struct Bar {
  int c, r, h, minimum, maximum;
  // A range of one value or a bar too short for a thumb to travel: the thumb stays at
  // the top and the value at the minimum.
  bool Travels() const { return maximum > minimum && h > 3; }
};

// Halves go to the even neighbour (the default rounding mode).
int Round(double v) {
  return static_cast<int>(std::nearbyint(v));
}

void DrawThumb(const Bar& b, int value) {
  double p = b.r;
  if (b.Travels())
    p += static_cast<double>(value - b.minimum) * (b.h - 3) / (b.maximum - b.minimum);
  DrawPanel(b.c * 8 - 12, Round(16 * p + 3), b.c * 8 + 4, Round(16 * p + 12));
}

void DrawInterior(const Bar& b) {
  FilledBox(b.c * 8 - 13, b.r * 16 + 2, b.c * 8 + 5, (b.r + b.h) * 16 - 36, 7);
}

int Clamp(const Bar& b, int value) {
  if (!b.Travels()) return b.minimum;
  return value < b.minimum ? b.minimum : value > b.maximum ? b.maximum : value;
}

// Moves the thumb to the value unless it stands there already.
void MoveThumb(const Bar& b, int value, int& remembered, int mouseFlag) {
  if (value == remembered) return;
  remembered = value;
  if (mouseFlag) MouseHide();
  DrawInterior(b);
  DrawThumb(b, value);
  if (mouseFlag) MouseShow();
}

void FollowMouse(const Bar& b, int& value, int& remembered, int mouseFlag) {
  ToolkitState& tk = M.tk;
  int x = 0, y = 0, buttons = 0;
  ReadMouse(x, y, buttons);
  if (buttons == 0) {
    value = remembered;
    return;
  }
  if (!(b.c * 8 - 14 < x && x < b.c * 8 + 6 && b.r * 16 + 2 < y && y < (b.r + b.h) * 16 - 36))
    return;
  // The value whose thumb top lies under the pointer.
  int target = b.minimum;
  if (b.Travels())
    target = Round(((y - 3) / 16.0 - b.r) * (b.maximum - b.minimum) / (b.h - 3) + b.minimum);
  if (std::abs(target - remembered) < 2 || tk.thumbDrag) {
    value = target;
    tk.thumbDrag = true;
  } else if (!tk.pageStep) {
    value = target > remembered ? remembered + (b.h - 3) : remembered - (b.h - 3);
    tk.pageStep = true;
  }
  MoveThumb(b, Clamp(b, value), remembered, mouseFlag);
  value = remembered;
}

}  // namespace

void ScrollBar(int column, int row, int height, int minimum, int maximum, int mode, int& value,
               int slot, int mouseFlag) {
  ToolkitState& tk = M.tk;
  if (slot < 0 || slot >= static_cast<int>(tk.scrollSlots.size()))
    throw HostEnd{1, "internal error: scroll bar slot " + std::to_string(slot) + " does not exist"};
  int x = 0, y = 0, buttons = 0;
  ReadMouse(x, y, buttons);
  if (buttons == 0) tk.thumbDrag = tk.pageStep = false;

  const Bar b{column, row, height, minimum, maximum};
  int& remembered = tk.scrollSlots[slot];
  switch (mode) {
    case 0:
      if (mouseFlag) MouseHide();
      DrawPanel(column * 8 - 18, row * 16 - 3, column * 8 + 10, (row + height) * 16 - 31);
      DrawInterior(b);
      DrawThumb(b, value);
      remembered = value;
      if (mouseFlag) MouseShow();
      break;
    case 1:
      FollowMouse(b, value, remembered, mouseFlag);
      break;
    case 2:
      value = Clamp(b, value);
      MoveThumb(b, value, remembered, mouseFlag);
      break;
    default:
      break;
  }
}

}  // namespace corvane

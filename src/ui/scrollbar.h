#pragma once
// The vertical scroll bar shared by every list window.
namespace corvane {

// mode 0 draws the bar, 1 follows the mouse, 2 sets the value; slot 0..10 holds the
// value at which that slot's thumb was last drawn.
void ScrollBar(int column, int row, int height, int minimum, int maximum, int mode, int& value,
               int slot, int mouseFlag);

}  // namespace corvane

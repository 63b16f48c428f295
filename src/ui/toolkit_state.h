#pragma once
// State the toolkit keeps for the whole run, across windows and state resets.
#include <array>

namespace corvane {

struct ToolkitState {
  bool mousePresent = false;  // what the last MouseReset found
  // PollButtons: the row under the pointer, a press that began outside every
  // button, and the row on which the current press began. All 0 with no button held.
  int hitRow = 0;
  int outsidePress = 0;
  int capturedRow = 0;
  // ScrollBar: the value at which each slot's thumb was last drawn, and the two
  // flags of the current press.
  std::array<int, 11> scrollSlots{};
  bool thumbDrag = false;
  bool pageStep = false;
};

}  // namespace corvane

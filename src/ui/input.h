#pragma once
// The key poll and the mouse layer. Keys are strings as host/keys.h spells them.
#include <string>

#include "host/host.h"
#include "host/keys.h"

namespace corvane {

// One key poll; returns at once. Waiting polls come from windows waiting for their
// user, busy polls from long operations checking for Esc.
std::string KeyPoll(PollKind kind = PollKind::Waiting);

// The mouse layer: results through the reference arguments, as the driver gives them.
void MouseReset(int& count);
void MouseShow();
void MouseHide();
void MousePosition(int& x, int& y);
void MouseButtons(int& left, int& right);  // each -1 held, 0 not held
// x, y and the sum of the two button values: 0 none, -1 one, -2 both.
void ReadMouse(int& x, int& y, int& buttons);

// The time of day in seconds since midnight, from the program's clock.
double SecondsSinceMidnight();

}  // namespace corvane

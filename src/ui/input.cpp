/*
 * Passes key, mouse and clock requests to M.host, with empty or zero results when there is no
 * host. MouseReset must come before the other mouse calls, since they act on the mousePresent flag
 * it sets.
 */
#include "ui/input.h"

#include <cmath>
#include <ctime>

#include "state.h"

namespace corvane {

std::string KeyPoll(PollKind kind) {
  return M.host ? M.host->PollKey(kind) : std::string();
}

void MouseReset(int& count) {
  count = M.host ? M.host->MouseButtonCount() : 0;
  M.tk.mousePresent = count != 0;
  M.screen.pointerLevel = -1;
}

// Hides nest: two of them from level 0 give -2, and two shows are needed to undo them. A show at
// level 0 is not saved up.
void MouseShow() {
  if (M.tk.mousePresent && M.screen.pointerLevel < 0) ++M.screen.pointerLevel;
}

void MouseHide() {
  if (M.tk.mousePresent) --M.screen.pointerLevel;
}

namespace {

MouseSample Sample() {
  if (!M.tk.mousePresent || !M.host) return {};
  return M.host->ReadMouse();
}

}  // namespace

void MousePosition(int& x, int& y) {
  MouseSample s = Sample();
  x = s.x;
  y = s.y;
}

void MouseButtons(int& left, int& right) {
  MouseSample s = Sample();
  left = s.left ? -1 : 0;
  right = s.right ? -1 : 0;
}

// One sample of the host for both halves, so that a script's mouse state is read
// once per toolkit read.
void ReadMouse(int& x, int& y, int& buttons) {
  MouseSample s = Sample();
  x = s.x;
  y = s.y;
  buttons = (s.left ? -1 : 0) + (s.right ? -1 : 0);
}

// Built from local clock time, so 01:02:03.5 gives 3723.5. The value drops back to 0 at midnight,
// and a difference taken across it is negative.
double SecondsSinceMidnight() {
  double now = M.host ? M.host->Now() : 0.0;
  std::time_t whole = static_cast<std::time_t>(std::floor(now));
  std::tm local{};
  localtime_r(&whole, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + (now - std::floor(now));
}

}  // namespace corvane

/*
 * Feeds queued keys, actions and mouse samples to the code under test, and reads back what that
 * code drew. Input is queued before or during a run and the polls take it out in order. Once it is
 * used up, counters turn an endless wait into a HostEnd. The screen readers work on the global M,
 * which each new host resets.
 */
#include "support/fake_host.h"

#include <algorithm>

#include "host/glyphs.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace corvane::testing {

FakeHost::FakeHost(int mouseButtons) : buttons_(mouseButtons) {
  M = Machine{};
  S = State{};
  // Set after M is reset, which would otherwise wipe the pointer, and before the calls below,
  // which work on the installed machine.
  M.host = this;
  EnterGraphicsMode();
  SetPaletteEntry(7, {0, 0, 0});
  SetPaletteEntry(0, {40, 40, 40});
  MouseReset(S.MouseFlag);
  MouseShow();
}

FakeHost::~FakeHost() {
  // A host made later may have installed itself meanwhile, and its pointer must stay.
  if (M.host == this) M.host = nullptr;
}

void FakeHost::Key(const std::string& key) {
  steps_.push_back({key, nullptr});
}

void FakeHost::Type(const std::string& text) {
  for (char c : text) Key(std::string(1, c));
}

void FakeHost::Then(std::function<void()> action) {
  steps_.push_back({"", std::move(action)});
}

void FakeHost::BusyKey(const std::string& key) {
  busyKeys_.push_back(key);
}

void FakeHost::SetMouse(int x, int y, bool left, bool right) {
  mouse_ = {x, y, left, right};
  heldReads_ = 0;
}

void FakeHost::QueueMouse(MouseSample sample) {
  queuedMouse_.push_back(sample);
}

void FakeHost::Click(int x, int y) {
  QueueMouse({x, y, true});
  QueueMouse({x, y, true});
  // The release is the standing state, seen once the queue is empty, so two clicks queued back to
  // back have no release between them.
  SetMouse(x, y, false);
}

std::string FakeHost::PollKey(PollKind kind) {
  if (kind == PollKind::Busy) {
    ++busyPolls;
    if (busyKeys_.empty()) return {};
    std::string k = busyKeys_.front();
    busyKeys_.pop_front();
    return k;
  }
  ++waitingPolls;
  heldReads_ = 0;
  while (!steps_.empty()) {
    // Taken off the queue before it runs, so an action can queue further steps.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    idle_ = 0;
    if (step.action) {
      step.action();
      continue;
    }
    return step.key;
  }
  // Polls made while mouse samples are still queued do not count as idle.
  if (queuedMouse_.empty() && ++idle_ > idleLimit)
    throw HostEnd{1, "fake host: the test's input ran out"};
  return {};
}

MouseSample FakeHost::ReadMouse() {
  ++mouseReads;
  if (onMouseRead) onMouseRead();
  if (!queuedMouse_.empty()) {
    heldReads_ = 0;
    MouseSample s = queuedMouse_.front();
    queuedMouse_.pop_front();
    return s;
  }
  if ((mouse_.left || mouse_.right) && ++heldReads_ > heldReadLimit)
    throw HostEnd{1, "fake host: the mouse button is never released"};
  return mouse_;
}

std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= kTextColumns; ++column) {
    int x0 = (column - 1) * 8, y0 = (row - 1) * 16;
    char found = '?';
    for (int c = 0; c < 256; ++c) {
      bool same = true;
      // The glyph's high bit is its leftmost pixel. Codes are tried upwards, so the lowest of
      // several equal glyphs wins.
      for (int y = 0; y < 16 && same; ++y)
        for (int x = 0; x < 8 && same; ++x)
          same = ((kGlyphs[c][y] & (0x80 >> x)) != 0) == (M.screen.At(x0 + x, y0 + y) != 0);
      if (same) {
        found = static_cast<char>(c);
        // The blank and a few other codes share the empty glyph; prefer the blank.
        if (c == 0) found = ' ';
        break;
      }
    }
    text += found;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<int> CellColours(int row, int column) {
  std::vector<int> colours;
  for (int y = (row - 1) * 16; y < row * 16; ++y)
    for (int x = (column - 1) * 8; x < column * 8; ++x) {
      int c = M.screen.At(x, y);
      if (c != 0 && std::find(colours.begin(), colours.end(), c) == colours.end())
        colours.push_back(c);
    }
  std::sort(colours.begin(), colours.end());
  return colours;
}

}  // namespace corvane::testing

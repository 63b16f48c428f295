#include "support/fake_host.h"

#include "ui/input.h"
#include "ui/screen.h"

namespace corvane::testing {

FakeHost::FakeHost(int mouseButtons) : buttons_(mouseButtons) {
  M = Machine{};
  S = State{};
  M.host = this;
  EnterGraphicsMode();
  SetPaletteEntry(7, {0, 0, 0});
  SetPaletteEntry(0, {40, 40, 40});
  MouseReset(S.MouseFlag);
  MouseShow();
}

FakeHost::~FakeHost() {
  if (M.host == this) M.host = nullptr;
}

void FakeHost::Key(const std::string& key) { steps_.push_back({key, nullptr}); }

void FakeHost::Type(const std::string& text) {
  for (char c : text) Key(std::string(1, c));
}

void FakeHost::Then(std::function<void()> action) { steps_.push_back({"", std::move(action)}); }

void FakeHost::BusyKey(const std::string& key) { busyKeys_.push_back(key); }

void FakeHost::SetMouse(int x, int y, bool left, bool right) { mouse_ = {x, y, left, right}; }

void FakeHost::QueueMouse(MouseSample sample) { queuedMouse_.push_back(sample); }

std::string FakeHost::PollKey(PollKind kind) {
  if (kind == PollKind::Busy) {
    ++busyPolls;
    if (busyKeys_.empty()) return {};
    std::string k = busyKeys_.front();
    busyKeys_.pop_front();
    return k;
  }
  ++waitingPolls;
  while (!steps_.empty()) {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    idle_ = 0;
    if (step.action) {
      step.action();
      continue;
    }
    return step.key;
  }
  if (queuedMouse_.empty() && ++idle_ > idleLimit)
    throw HostEnd{1, "fake host: the test's input ran out"};
  return {};
}

MouseSample FakeHost::ReadMouse() {
  ++mouseReads;
  if (!queuedMouse_.empty()) {
    MouseSample s = queuedMouse_.front();
    queuedMouse_.pop_front();
    return s;
  }
  return mouse_;
}

}  // namespace corvane::testing

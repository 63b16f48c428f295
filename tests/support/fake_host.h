#pragma once
// An in-memory host for tests: keys and actions queued for the waiting polls, keys for
// the busy polls, and the mouse as a sequence of samples, one per read.
#include <deque>
#include <functional>
#include <string>

#include "host/host.h"
#include "state.h"

namespace corvane::testing {

class FakeHost : public Host {
 public:
  // Installs itself as M.host with a fresh screen and toolkit state, in graphics mode
  // with the program's palette (entry 0 grey, 7 black), mouse reset and shown.
  explicit FakeHost(int mouseButtons = 2);
  ~FakeHost() override;

  // A key for the next waiting poll that has nothing queued before it.
  void Key(const std::string& key);
  void Type(const std::string& text);
  // An action run at a waiting poll, in order with the keys (then the poll goes on).
  void Then(std::function<void()> action);
  void BusyKey(const std::string& key);
  // Mouse state from now on (for every read until changed).
  void SetMouse(int x, int y, bool left, bool right = false);
  // Samples given one per read, before the current state applies again.
  void QueueMouse(MouseSample sample);
  // A left click at (x, y): pressed for two reads, then released there.
  void Click(int x, int y);

  std::string PollKey(PollKind kind) override;
  MouseSample ReadMouse() override;
  int MouseButtonCount() override { return buttons_; }
  void Beep() override { ++beepCount; }
  double Now() override { return clock; }
  void KeepAlive() override { ++keepAlives; }

  double clock = 852076800.0 + 12 * 3600;  // 1997-01-01 12:00 UTC
  long waitingPolls = 0;
  long busyPolls = 0;
  long mouseReads = 0;
  long beepCount = 0;
  long keepAlives = 0;
  // Consecutive waiting polls with nothing queued before the host gives up (HostEnd),
  // so a test whose input runs out fails instead of hanging.
  long idleLimit = 100000;
  // Mouse reads in a row with a button held and nothing queued (and no waiting poll
  // between them) before the host gives up, so a hold loop cannot hang a test.
  long heldReadLimit = 100000;
  // Run at every mouse read, before the sample is taken (to look at the screen while
  // a button is held, say).
  std::function<void()> onMouseRead;
  std::size_t QueuedMouse() const { return queuedMouse_.size(); }

 private:
  struct Step {
    std::string key;
    std::function<void()> action;
  };
  int buttons_;
  std::deque<Step> steps_;
  std::deque<std::string> busyKeys_;
  std::deque<MouseSample> queuedMouse_;
  MouseSample mouse_;
  long idle_ = 0;
  long heldReads_ = 0;
};

// A copy of the screen's pixels, for before/after comparisons.
inline std::vector<std::uint8_t> Pixels() {
  return M.screen.pixels;
}

// The characters of one text row (1..30) as code page 437 codes, recognised from the
// glyphs (any pixel not of colour 0 is ink); a cell matching no glyph reads as '?'.
// Trailing blanks are removed.
std::string RowText(int row);
// The colours used in one text cell other than colour 0.
std::vector<int> CellColours(int row, int column);

}  // namespace corvane::testing

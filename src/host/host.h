#pragma once
// The one small interface between the program and the machine it runs on: a window
// (or a script, headless), the keyboard, the pointer, the speaker and the clock.
// Nothing outside src/host knows which backend is behind it.
#include <string>

namespace corvane {

// Which kind of key poll the program makes. A waiting poll comes from a window that
// waits for its user (it may pause to save processor time, and the headless script
// runs its commands there); a busy poll comes from a long operation that checks for
// Esc between steps and must never be slowed down.
enum class PollKind { Waiting, Busy };

struct MouseSample {
  int x = 0;
  int y = 0;
  bool left = false;
  bool right = false;
};

// Thrown by a backend to end the program: the window was closed, the script is done,
// or the program was stuck. main() turns it into the exit status. Never caught
// anywhere else.
struct HostEnd {
  int status = 0;
  std::string message;  // printed to standard error when not empty
};

class Host {
 public:
  virtual ~Host() = default;

  // One key poll: "" when no key waits, one character for an ordinary key, or
  // "\0" followed by the scan code for an extended key. Also shows the screen.
  virtual std::string PollKey(PollKind kind) = 0;
  // The pointer position (0..639, 0..479) and the buttons held.
  virtual MouseSample ReadMouse() = 0;
  // Buttons of the mouse, 0 when there is none.
  virtual int MouseButtonCount() = 0;
  virtual void Beep() = 0;
  // The clock in seconds since the Unix epoch; its date and time of day are read
  // as local time.
  virtual double Now() = 0;
  // Called when the program leaves graphics mode for the text screen (Quit).
  virtual void TextMode() {}
};

}  // namespace corvane

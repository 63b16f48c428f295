#pragma once
// The one small interface between the program and the machine it runs on: a window
// (or a script, headless), the keyboard, the pointer, the speaker and the clock.
// Nothing outside src/host knows which backend is behind it, and the backends know
// nothing of the program but the frame it draws and the few calls of ProgramView.
#include <functional>
#include <string>

#include "host/frame.h"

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

// Disk changes of a floppy drive besides "disk n".
inline constexpr int kNextDisk = -1;
inline constexpr int kEjectDisk = 0;

// What a backend sees of the program it runs. A call left empty is done without.
struct ProgramView {
  const Frame* frame = nullptr;  // the screen as the program draws it
  // Whether the program shows its mouse pointer now.
  std::function<bool()> pointerShown;
  // The window title.
  std::function<std::string()> title;
  // Puts disk n (or kNextDisk, kEjectDisk) in floppy drive `drive`, 0 meaning the
  // first floppy drive (none: nothing happens). Throws std::runtime_error naming the
  // fault (a drive that is no floppy drive).
  std::function<void(char drive, int disk)> changeDisk;
  // The state of the program as `key=value` lines, one each.
  std::function<std::string()> status;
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
  // Called often during a long step that makes no key poll (a large copy, a printer
  // command): shows the screen as drawn and answers the desktop, cheaply when called
  // more often than that needs.
  virtual void KeepAlive() {}
};

}  // namespace corvane

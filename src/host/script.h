#pragma once
// The headless runner's script: one command a line.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace corvane {

struct ScriptCommand {
  enum class Kind { Key, Move, Press, Release, Wait, Clock, Disk, Shot, Text, Status };
  Kind kind = Kind::Key;
  bool busy = false;   // carried out at a busy poll instead of a waiting one
  std::string key;     // Key: the key as the key poll gives it
  int x = 0, y = 0;    // Move
  bool right = false;  // Press: the right button instead of the left
  double seconds = 0;  // Wait: seconds to add; Clock: the time since the epoch
  char drive = 0;      // Disk
  int disk = 0;        // Disk: a disk number, kNextDisk or kEjectDisk
  std::string file;    // Shot, Text, Status
  int line = 0;        // where it was written, for messages
  std::string source;

  bool IsMouse() const {
    return kind == Kind::Move || kind == Kind::Press || kind == Kind::Release;
  }
};

// A line that is not a command; what() names the line.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The commands of a script in order: a `type` line becomes one key each, a `click`
// its move, press and release. Throws ScriptError.
std::vector<ScriptCommand> ParseScript(std::string_view text);

// The key poll's form of a key name of the script ("Enter", "F3", "Alt+X", "a"),
// "" for a name that is no key.
std::string KeyByName(std::string_view name);

}  // namespace corvane

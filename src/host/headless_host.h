#pragma once
// The headless runner: a host whose input is a script, carried out at the program's
// own polls, with a clock that only the script moves.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/script.h"

namespace corvane {

class HeadlessHost : public Host {
 public:
  struct Settings {
    bool mouse = true;
    // Real time without a command carried out after which the program is stuck.
    double stuckSeconds = 60;
  };

  HeadlessHost(std::vector<ScriptCommand> commands, Settings settings, ProgramView program = {});
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  std::string PollKey(PollKind kind) override;
  MouseSample ReadMouse() override;
  int MouseButtonCount() override { return settings_.mouse ? 2 : 0; }
  void Beep() override {}
  double Now() override;

  // How the run ends when the program has quit by itself: status 0 when the script
  // was carried out to its end, else 3 naming the first command not carried out.
  HostEnd ProgramQuit() const;
  std::size_t CommandsDone() const { return next_; }

 private:
  bool Done() const { return next_ >= commands_.size(); }
  // Carries out the head command if it is due at this kind of point; true if it did.
  bool RunHead(bool busy, std::string& key);
  void Carry(const ScriptCommand& c, std::string& key);
  // Carries out a command that asks the program or writes a file.
  void Report(const ScriptCommand& c);
  void CheckStuck() const;
  void Watch();

  std::vector<ScriptCommand> commands_;
  ProgramView program_;
  Settings settings_;
  std::size_t next_ = 0;
  int holdReads_ = 0;  // mouse reads still to come before the next command
  MouseSample mouse_;
  double clock_;

  // The watchdog: ends a program that stops carrying out the script.
  std::atomic<std::int64_t> lastProgress_;
  std::atomic<bool> stuck_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread watchdog_;
};

}  // namespace corvane

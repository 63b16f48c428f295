#include "host/headless_host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "host/png.h"
#include "host/text_capture.h"

namespace corvane {

namespace {

using Kind = ScriptCommand::Kind;
using Clock = std::chrono::steady_clock;

std::int64_t RealNow() {
  return Clock::now().time_since_epoch().count();
}

// A dead watchdog's last resort, for a program that makes no host call at all.
constexpr auto kGrace = std::chrono::seconds(5);

std::string Describe(const ScriptCommand& c) {
  return "line " + std::to_string(c.line) + " (" + c.source + ")";
}

// Writes a text whole, or throws naming what it is.
void WriteFile(const std::string& path, const std::string& text, const char* what) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error(std::string("cannot write the ") + what + " file " + path);
}

}  // namespace

HeadlessHost::HeadlessHost(std::vector<ScriptCommand> commands, Settings settings,
                           ProgramView program)
    : commands_(std::move(commands)),
      program_(std::move(program)),
      settings_(settings),
      clock_(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                 .count()),
      lastProgress_(RealNow()) {
  watchdog_ = std::thread([this] { Watch(); });
}

HeadlessHost::~HeadlessHost() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watchdog_.join();
}

void HeadlessHost::Watch() {
  auto limit = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(settings_.stuckSeconds));
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    Clock::time_point deadline{Clock::duration(lastProgress_.load()) + limit};
    if (Clock::now() < deadline) {
      wake_.wait_until(lock, deadline);
      continue;
    }
    stuck_ = true;  // the next host call ends the program
    if (wake_.wait_for(lock, kGrace, [this] { return stopping_; })) return;
    std::fputs("corvane: the program is stuck and makes no more host calls\n", stderr);
    std::_Exit(1);
  }
}

void HeadlessHost::CheckStuck() const {
  if (!stuck_.load(std::memory_order_relaxed)) return;
  std::string what = Done() ? std::string("the end of the script")
                            : Describe(commands_[next_]) + " could be carried out";
  throw HostEnd{1, "corvane: the program is stuck: no point for " +
                       std::to_string(static_cast<int>(settings_.stuckSeconds)) +
                       " seconds at which " + what};
}

void HeadlessHost::Carry(const ScriptCommand& c, std::string& key) {
  switch (c.kind) {
    case Kind::Key:
      key = c.key;
      break;
    case Kind::Move:
      mouse_.x = c.x;
      mouse_.y = c.y;
      break;
    case Kind::Press:
      (c.right ? mouse_.right : mouse_.left) = true;
      break;
    case Kind::Release:
      mouse_.left = mouse_.right = false;
      break;
    case Kind::Wait:
      clock_ += c.seconds;
      break;
    case Kind::Clock:
      clock_ = c.seconds;
      break;
    case Kind::Disk:
    case Kind::Shot:
    case Kind::Text:
    case Kind::Status:
      try {
        Report(c);
      } catch (const std::runtime_error& e) {
        throw HostEnd{1, "corvane: " + Describe(c) + ": " + e.what()};
      }
      break;
  }
  // The program's mouse reads pace the script: the new state holds for two of them.
  if (c.IsMouse() && settings_.mouse) holdReads_ = 2;
}

void HeadlessHost::Report(const ScriptCommand& c) {
  static const Frame kBlank;
  const Frame& frame = program_.frame ? *program_.frame : kBlank;
  if (c.kind == Kind::Disk) {
    if (program_.changeDisk) program_.changeDisk(c.drive, c.disk);
  } else if (c.kind == Kind::Shot) {
    WritePng(c.file, frame);
  } else if (c.kind == Kind::Text) {
    WriteScreenText(c.file, frame);
  } else {
    WriteFile(c.file, program_.status ? program_.status() : std::string(), "status");
  }
}

bool HeadlessHost::RunHead(bool busy, std::string& key) {
  if (Done() || holdReads_ > 0 || commands_[next_].busy != busy) return false;
  const ScriptCommand& c = commands_[next_++];
  lastProgress_.store(RealNow(), std::memory_order_relaxed);
  Carry(c, key);
  return true;
}

std::string HeadlessHost::PollKey(PollKind kind) {
  CheckStuck();
  bool busy = kind == PollKind::Busy;
  std::string key;
  while (key.empty() && RunHead(busy, key)) {
  }
  // Done: the program has had the last command; a mouse hold still running does not
  // keep it alive (a window that reads no mouse would never end it).
  if (!busy && key.empty() && Done()) throw HostEnd{0, ""};
  return key;
}

MouseSample HeadlessHost::ReadMouse() {
  CheckStuck();
  if (holdReads_ > 0) {
    --holdReads_;
  } else if (!Done() && commands_[next_].IsMouse() && !commands_[next_].busy) {
    std::string unused;
    RunHead(false, unused);
  } else if (Done() && (mouse_.left || mouse_.right)) {
    // The script ended holding a button: a window waiting for its release makes no
    // waiting poll, and nothing will ever release it. End the run here instead.
    throw HostEnd{0, ""};
  }
  return mouse_;
}

double HeadlessHost::Now() {
  CheckStuck();
  return clock_;
}

HostEnd HeadlessHost::ProgramQuit() const {
  if (Done()) return {0, ""};
  return {3, "corvane: the program quit before the script was done: " + Describe(commands_[next_]) +
                 " was not carried out"};
}

}  // namespace corvane

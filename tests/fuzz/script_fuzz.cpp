// The headless script: parsed as the runner parses it, then carried out by the whole
// program on a small tree. A line that is not a command is refused naming its line;
// a script of commands never crashes the program, never leaves it stuck, and never
// reaches outside the tree. The files that shot, text and status write go into the
// tree, and commands for busy polls are left out (a busy command that no busy poll
// takes would only wait for the runner's stuck limit), and a held button is let go
// before a command that is not the mouse's (the program waits for the release, so the
// script could not go on).
#include "app/corvane_main.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "state.h"

namespace corvane::fuzz {

namespace {

constexpr std::size_t kMostCommands = 256;
constexpr double kJanuary1997 = 853329600.0;  // 1997-01-15 12:00 UTC

std::vector<ScriptCommand> Runnable(std::vector<ScriptCommand> commands,
                                    const FuzzMachine& machine) {
  std::erase_if(commands, [](const ScriptCommand& c) { return c.busy; });
  if (commands.size() > kMostCommands) commands.resize(kMostCommands);
  std::vector<ScriptCommand> runnable;
  bool held = false;
  for (ScriptCommand& c : commands) {
    if (held && !c.IsMouse()) {
      ScriptCommand release = c;
      release.kind = ScriptCommand::Kind::Release;
      runnable.push_back(release);
    }
    if (c.IsMouse())
      held =
          c.kind == ScriptCommand::Kind::Press || (held && c.kind != ScriptCommand::Kind::Release);
    if (!c.file.empty()) c.file = machine.Host("capture").string();
    runnable.push_back(std::move(c));
  }
  commands = std::move(runnable);
  ScriptCommand clock;
  clock.kind = ScriptCommand::Kind::Clock;
  clock.seconds = kJanuary1997;
  clock.line = 0;
  clock.source = "clock";
  commands.insert(commands.begin(), clock);
  return commands;
}

}  // namespace

int FuzzScript(const std::uint8_t* data, std::size_t size) {
  std::vector<ScriptCommand> commands;
  try {
    commands = ParseScript(Bytes(data, size));
  } catch (const ScriptError& e) {
    Require(std::string_view(e.what()).starts_with("script line "),
            "a bad script line is refused without naming it");
    return 0;
  }
  for (const ScriptCommand& c : commands) Require(c.line >= 1, "a command without its line");

  FuzzMachine machine;
  machine.AddHostileEntries();
  HostEnd end = RunScript(Runnable(std::move(commands), machine), {.stuckSeconds = 10});
  M.host = &machine.host;
  bool scriptFault = end.message.find("is not a floppy drive") != std::string::npos;
  Require(end.status == 0 || end.status == 3 || scriptFault,
          "the program did not end well: " + end.message);
  machine.CheckConfinement();
  return 0;
}

}  // namespace corvane::fuzz

#include "app/corvane_main.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "app/data_folders.h"
#include "app/options.h"
#include "app/program_view.h"
#include "host/headless_host.h"
#include "host/script.h"
#include "host/sdl_host.h"
#include "shell/shell.h"
#include "state.h"

namespace corvane {

namespace {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "corvane: %s\n", message.c_str());
  return status;
}

std::string ReadScript(const std::string& path) {
  if (path == "-") return {std::istreambuf_iterator<char>(std::cin), {}};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OptionError("--headless: cannot read the script " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program on this host; `quit` says how a run ends in which the program
// quit by itself.
template <class Quit>
HostEnd RunProgram(Host& host, Quit quit) {
  M.host = &host;
  HostEnd end;
  try {
    StartUp();
    MainLoop();
    QuitProgram();
    end = quit();
  } catch (const HostEnd& e) {
    end = e;
  } catch (const std::exception& e) {
    end = {1, std::string("corvane: ") + e.what()};
  }
  M.host = nullptr;
  // A disk that did not take everything written to it ends the run as a failure, even
  // one that went well up to there: its catalogue may name copies that are not on it.
  for (const UnflushedDisk& disk : FlushDisks()) {
    std::string message = std::string("corvane: drive ") + disk.drive +
                          ": not everything written reached its disk (" +
                          std::strerror(disk.error) + ")";
    end.message += (end.message.empty() ? "" : "\n") + message;
    if (end.status == 0) end.status = 1;
  }
  return end;
}

int Report(const HostEnd& end) {
  if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
  return end.status;
}

}  // namespace

HostEnd RunScript(std::vector<ScriptCommand> script, HeadlessHost::Settings settings) {
  HeadlessHost host(std::move(script), settings, ThisProgram());
  return RunProgram(host, [&] { return host.ProgramQuit(); });
}

int CorvaneMain(int argc, char** argv) {
  M = Machine{};
  S = State{};
  HostOptions options;
  std::vector<ScriptCommand> script;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    }
    if (options.version) {
      std::printf("corvane %s\n", CORVANE_VERSION);
      return 0;
    }
    if (options.headless) script = ParseScript(ReadScript(options.script));
  } catch (const OptionError& e) {
    return Fail(2, e.what());
  } catch (const ScriptError& e) {
    return Fail(2, e.what());
  }

  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  std::vector<DriveSpec> drives = options.drives;
  if (drives.empty()) {
    drives = DefaultDrives(cwd, DataHome());
    // The program's own floppy folder is made on first use.
    for (const DriveSpec& d : drives)
      if (d.floppy) std::filesystem::create_directories(d.hostDir, ec);
  }
  try {
    MountDrives(drives, cwd);
  } catch (const std::invalid_argument& e) {
    return Fail(2, e.what());
  }
  // Scratch files that a killed run left behind go before anything else is done.
  UseScratchJournal(DataHome() + "/corvane");
  M.printer = options.printer;
  M.memoryKB = options.memoryKB;
  M.dataFolders = DataFolders(ExecutablePath());

  if (options.headless) return Report(RunScript(std::move(script), {.mouse = !options.noMouse}));
  std::unique_ptr<SdlHost> window;
  try {
    window = std::make_unique<SdlHost>(SdlHost::Settings{options.scale, !options.noMouse},
                                       ThisProgram());
  } catch (const std::runtime_error& e) {
    return Fail(1, e.what());
  }
  return Report(RunProgram(*window, [] { return HostEnd{0, ""}; }));
}

}  // namespace corvane

// One pass of a window's input loop with no input: a waiting key poll plus one
// PollButtons over the main window's buttons, on each host backend.
//
// The window backend runs with its idle pause switched off, so the figure is the
// poll's own cost (its counter, the clock check every eighth call, and the event
// pump every few milliseconds). Without a display it uses SDL's dummy video driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/program_view.h"
#include "host/headless_host.h"
#include "host/sdl_host.h"
#include "shell/shell.h"
#include "state.h"
#include "ui/buttons.h"
#include "ui/input.h"

namespace corvane {
namespace {

void MainWindowOn(Host& host) {
  M = Machine{};
  S = State{};
  M.host = &host;
  EnterGraphicsMode();
  MouseReset(S.MouseFlag);
  MouseShow();
  DrawMainWindow();
}

void RunLoop(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(KeyPoll(PollKind::Waiting));
    benchmark::DoNotOptimize(PollButtons(S.MainButtons));
  }
  M.host = nullptr;
}

void BM_HeadlessWaitingPollAndButtons(benchmark::State& state) {
  // The head command waits for a busy poll, so every waiting poll finds nothing.
  HeadlessHost host(ParseScript("busy key Esc\n"), {}, ThisProgram());
  MainWindowOn(host);
  RunLoop(state);
}
BENCHMARK(BM_HeadlessWaitingPollAndButtons);

void BM_WindowWaitingPollAndButtons(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("SDL_VIDEODRIVER", "dummy", 0);
  std::unique_ptr<SdlHost> host;
  try {
    host = std::make_unique<SdlHost>(SdlHost::Settings{1, true}, ThisProgram());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  host->SetIdlePause(false);
  MainWindowOn(*host);
  state.SetLabel(display && *display ? std::string("X11 ") + display : "dummy video");
  RunLoop(state);
}
BENCHMARK(BM_WindowWaitingPollAndButtons);

}  // namespace
}  // namespace corvane

// The one main of the benchmark binary.
BENCHMARK_MAIN();

#pragma once
// A benchmark beside its peer (cp, find): in every iteration ours runs, then the peer,
// each after an untimed preparation of its own, so that both see the same machine at
// the same moment. The benchmark's time is ours; the counter named by the caller
// (ratio_vs_cp, ratio_vs_find) is the median of the iterations' ratios, peer_ms the
// peer's median time; user_ms and sys_ms, peer_user_ms and peer_sys_ms, the medians of
// the processor time of each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace corvane::bench {

struct Paired {
  std::function<void()> prepareOurs = [] {};
  std::function<void()> ours;
  std::function<void()> preparePeer = [] {};
  std::function<void()> peer;
};

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Seconds that `run` takes.
inline double Timed(const std::function<void()>& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time, user and system, in ms, of this process (RUSAGE_SELF) or of its
// children that have ended (RUSAGE_CHILDREN).
struct CpuMs {
  double user = 0, system = 0;
};
inline CpuMs CpuNow(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto ms = [](timeval t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return {ms(usage.ru_utime), ms(usage.ru_stime)};
}

// For benchmarks registered with UseManualTime. Beside the ratio, the medians of the
// processor time each side took, which the noise of a shared machine blurs less than
// the wall time: a gap in user time is the program's own work, one in system time the
// host calls'.
inline void RunPaired(benchmark::State& state, const std::string& ratioName, const Paired& p) {
  std::vector<double> ratios, peers, oursUser, oursSystem, peerUser, peerSystem;
  for (auto _ : state) {
    p.prepareOurs();
    const CpuMs oursFrom = CpuNow(RUSAGE_SELF);
    double ours = Timed(p.ours);
    const CpuMs oursTo = CpuNow(RUSAGE_SELF);
    p.preparePeer();
    const CpuMs peerFrom = CpuNow(RUSAGE_CHILDREN);
    double peer = Timed(p.peer);
    const CpuMs peerTo = CpuNow(RUSAGE_CHILDREN);
    state.SetIterationTime(ours);
    ratios.push_back(ours / peer);
    peers.push_back(peer);
    oursUser.push_back(oursTo.user - oursFrom.user);
    oursSystem.push_back(oursTo.system - oursFrom.system);
    peerUser.push_back(peerTo.user - peerFrom.user);
    peerSystem.push_back(peerTo.system - peerFrom.system);
  }
  state.counters[ratioName] = Median(ratios);
  state.counters["peer_ms"] = Median(peers) * 1000;
  state.counters["user_ms"] = Median(oursUser);
  state.counters["sys_ms"] = Median(oursSystem);
  state.counters["peer_user_ms"] = Median(peerUser);
  state.counters["peer_sys_ms"] = Median(peerSystem);
}

// Runs a program (looked up on PATH) to its end; its output goes to `output` (a file,
// truncated) or is thrown away. Throws when it cannot be run or does not exit with 0.
inline void RunProgram(const std::vector<std::string>& argv,
                       const std::string& output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot run " + argv[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
}

}  // namespace corvane::bench

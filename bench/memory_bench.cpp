// The memory the backup's scan and search take for the files they list: the peak of a
// fresh process's resident memory during the search over the shared tree of 100,000
// files, less what it held before, per listed file. And a file list filled up to its
// limit, against the --memory that limit was computed from.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "backup/backup.h"
#include "bench_host.h"
#include "bench_tree.h"
#include "dos/dos.h"
#include "state.h"

namespace corvane {
namespace {

// A figure of /proc/self/status in bytes (VmRSS, VmHWM).
double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

struct Measured {
  double grownBytes = 0;  // peak during the search less the resident memory before it
  double anonBytes = 0;   // of it, what is not the program's own code and files
  double listed = 0;
  double listBytes = 0;  // what the file list's arrays hold room for
};

double ListBytes() {
  const BackupListArrays& list = S.BackupList;
  return static_cast<double>(list.NamePart.capacity() * sizeof list.NamePart[0] +
                             list.ExtPart.capacity() * sizeof list.ExtPart[0] +
                             list.FileSize.capacity() * sizeof list.FileSize[0] +
                             list.FileDir.capacity() * sizeof list.FileDir[0] +
                             list.Asked.capacity() * sizeof list.Asked[0]);
}

// The scan and search of every file of the tree, in a child process that starts from
// what this one holds with the program's state emptied and the heap trimmed.
Measured MeasureSearch(long memoryKB) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("no pipe");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    M = Machine{};
    S = State{};
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts from here
    Measured measured;
    double before = StatusBytes("VmRSS");
    double anonBefore = StatusBytes("RssAnon");
    bench::AnsweringHost host("y");  // Yes to "Save these files?" when the list fills
    M.host = &host;
    M.memoryKB = memoryKB;
    const std::string tree = bench::MakeBenchTree(bench::TreeShape{});
    MountDrives({DriveSpec{'C', tree}}, tree);
    S.SourceDrive = "C:";
    S.StartDir = "\\";
    S.FileMask = "*.*";
    S.SaveSerial = DaySerial(1, 1, 1980);
    S.Destination = "A:\\";
    S.SearchAll = -1;
    S.LockOutTemp = S.LockOutBak = 0;
    if (BuildDirTable() == StageResult::Continue) SearchFiles();
    measured.grownBytes = StatusBytes("VmHWM") - before;
    measured.anonBytes = StatusBytes("RssAnon") - anonBefore;
    measured.listed = S.FileCount;
    measured.listBytes = ListBytes();
    bool sent = ::write(pipeFds[1], &measured, sizeof measured) == sizeof measured;
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeFds[1]);
  Measured measured;
  bool got = ::read(pipeFds[0], &measured, sizeof measured) == sizeof measured;
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got) measured.listed = 0;  // the measuring process failed
  return measured;
}

void BM_SearchMemoryPerListedFile(benchmark::State& state) {
  bench::MakeBenchTree(bench::TreeShape{});  // made before the child starts
  Measured measured;
  for (auto _ : state) measured = MeasureSearch(65536);
  if (measured.listed == 0) return state.SkipWithError("the measuring process failed");
  state.counters["bytes_per_listed_file"] = measured.grownBytes / measured.listed;
  // The rest is the program's code paged in as it runs, the same for any number of files.
  state.counters["anon_bytes_per_listed_file"] = measured.anonBytes / measured.listed;
  state.counters["listed"] = measured.listed;
}
BENCHMARK(BM_SearchMemoryPerListedFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// --memory 2400 gives a limit of 99,066 files, which the tree's 100,000 fill.
void BM_FullListAgainstItsMemory(benchmark::State& state) {
  constexpr long kMemoryKB = 2400;
  bench::MakeBenchTree(bench::TreeShape{});
  Measured measured;
  for (auto _ : state) measured = MeasureSearch(kMemoryKB);
  if (measured.listed == 0) return state.SkipWithError("the measuring process failed");
  state.counters["list_bytes_over_memory"] = measured.listBytes / (kMemoryKB * 1024.0);
  state.counters["listed"] = measured.listed;
}
BENCHMARK(BM_FullListAgainstItsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corvane

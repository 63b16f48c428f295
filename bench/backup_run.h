#pragma once
// A whole backup of a host folder to another, as the benchmarks run it: C: is the
// tree, D: the destination, every file of the tree backed up to D:\.
#include <stdexcept>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "bench_tree.h"
#include "dos/dos.h"
#include "dos/host_calls.h"
#include "paired.h"
#include "state.h"

namespace corvane::bench {

// 20,000 files of 0.5 to 3.5 KB in 200 folders.
inline TreeShape SmallFiles() {
  TreeShape shape;
  shape.dirs = 200;
  shape.files = 20000;
  shape.fileSize = 500;
  shape.sizeSpread = 3000;
  shape.aliasEvery = 0;
  shape.sparse = false;
  return shape;
}

// 64 files of 16 MiB in 8 folders: 1 GiB.
inline TreeShape LargeFiles() {
  TreeShape shape;
  shape.dirs = 8;
  shape.files = 64;
  shape.fileSize = std::size_t{16} << 20;
  shape.aliasEvery = 0;
  shape.sparse = false;
  return shape;
}

// The host calls of the DOS layer during the backup.
struct BackupCalls {
  std::uint64_t total = 0;       // scan, search, sort and copy passes
  std::uint64_t copyPasses = 0;  // the copy passes alone
  int files = 0;                 // files listed (and copied)
};

// C: the tree and the destination drive as given; the backup goes to its root.
inline void MountBackupTo(const std::string& tree, const DriveSpec& destination) {
  M = Machine{};
  S = State{};
  MountDrives({{'C', tree, false, false, 1440}, destination}, tree);
  const std::string letter(1, destination.letter);
  S.SourceDrive = "C:";
  S.StartDir = "\\";
  S.FileMask = "*.*";
  S.SaveSerial = DaySerial(1, 1, 1980);
  S.Destination = letter + ":\\";
  S.DestDrive = S.TargetDrive = letter;
  S.TargetDir = letter + ":";
  S.VerifyEach = 0;
  S.LockOutTemp = 0;
  S.LockOutBak = 0;
}

inline void MountBackup(const std::string& tree, const std::string& target) {
  MountBackupTo(tree, {'D', target, false, false, 1440});
}

// The backup of what is mounted.
inline BackupCalls BackUpMounted() {
  BackupCalls calls;
  std::uint64_t start = sys::Calls();
  if (BuildDirTable() != StageResult::Continue || SearchFiles() != StageResult::Continue ||
      !SortBackupList())
    throw std::runtime_error("the backup stopped before its copies");
  calls.files = S.FileCount;
  std::uint64_t copies = sys::Calls();
  CopyPasses();
  calls.copyPasses = sys::Calls() - copies;
  calls.total = sys::Calls() - start;
  return calls;
}

// cp of every file of the tree into the one folder target, a few thousand files a run:
// the flat layout a backup makes.
inline void CpFlat(const std::string& tree, const std::vector<std::string>& files,
                   const std::string& target) {
  constexpr std::size_t kBatch = 5000;
  for (std::size_t at = 0; at < files.size(); at += kBatch) {
    std::vector<std::string> argv = {"cp", "--preserve=timestamps", "-t", target};
    for (std::size_t i = at; i < files.size() && i < at + kBatch; ++i)
      argv.push_back(tree + "/" + files[i]);
    RunProgram(argv);
  }
}

inline BackupCalls BackUpAll(const std::string& tree, const std::string& target) {
  MountBackup(tree, target);
  return BackUpMounted();
}

}  // namespace corvane::bench

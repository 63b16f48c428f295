// The floor that a flat backup's host work puts under its time: the host calls that a
// backup of the 20,000 small files makes (the scan of the tree, then for every file in
// the order the backup takes them: the free space, the copy made under its own name,
// its time, its catalogue record), made with their flags and sizes and nothing else,
// beside cp of the same files into one flat folder in the same run. The folders are
// watched as the DOS layer watches them, the notices signalled (O_ASYNC, SIGIO) and
// read after each signal. The argument leaves one piece out, to tell what each costs,
// or makes one call otherwise, to tell what that would gain.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "backup_run.h"
#include "bench_tree.h"
#include "paired.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// What a replay leaves out, or makes otherwise.
enum Variant : int {
  kAll = 0,
  kNoWatch = 1,      // no inotify watches, no signal, no reading of notices
  kNoSignal = 2,     // watches kept, but the notices read before every file, unsignalled
  kNoCatalogue = 3,  // no catalogue record (its fstat and its write)
  kNoTime = 4,       // no futimens of the copy
  kNoStatus = 5,     // no fstat of an opened source, folder or the kept catalogue
  kNoFreeSpace = 6,  // no fstatvfs before each file
  kNoScan = 7,       // no listing of the folders and no status of each file before the copies
  // The kept catalogue's status asked for its type, mode and size alone (statx): a
  // status that includes the times makes the host stamp the next write with a fine
  // time, and so write the file's inode again at every record.
  kNarrowCatalogueStatus = 8,
};

const char* VariantName(int variant) {
  static const char* const names[] = {"all",           "no_watch",    "no_signal",
                                      "no_catalogue",  "no_futimens", "no_fstat",
                                      "no_free_space", "no_scan",     "narrow_catalogue_status"};
  return names[variant];
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// A file of the tree as the copy passes take it: what the search found of it.
struct TreeFile {
  std::string path;  // below the tree's root
  std::size_t size = 0;
  timespec mtime{};
};

std::atomic<bool> noticeCame{false};
void NoticeCame(int) {
  noticeCame.store(true);
}

// The backup's host work on the tree into target: the calls of the DOS layer, in turn.
class Replay {
 public:
  // The files in the search's order (folder by folder) and in the copies'.
  Replay(int variant, const std::string& tree, const std::vector<std::string>& folders,
         const std::vector<TreeFile>& byFolder, const std::vector<TreeFile>& order)
      : variant_(variant), tree_(tree), folders_(folders), byFolder_(byFolder), order_(order) {}

  void Run(const std::string& target) {
    target_ = target;
    if (Watching()) OpenNotices();
    root_ = OpenFolder(AT_FDCWD, tree_.c_str());
    dest_ = OpenFolder(AT_FDCWD, target_.c_str());
    Scan();
    Copies();
    for (int fd : folderFds_) ::close(fd);
    folderFds_.clear();
    ::close(catalogue_);
    catalogue_ = -1;
    ::close(dest_);
    ::close(root_);
    if (notices_ >= 0) ::close(notices_);
    notices_ = -1;
    if (restore_) ::sigaction(SIGIO, &before_, nullptr);
    restore_ = false;
  }

 private:
  bool Watching() const { return variant_ != kNoWatch; }
  bool Status() const { return variant_ != kNoStatus; }

  void OpenNotices() {
    notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    Check(notices_ >= 0, "inotify_init1");
    if (variant_ == kNoSignal) return;
    struct sigaction on {};
    on.sa_handler = NoticeCame;
    on.sa_flags = SA_RESTART;
    sigemptyset(&on.sa_mask);
    // The DOS layer's own handler, when a backup ran before in this process, comes back.
    Check(::sigaction(SIGIO, &on, &before_) == 0, "sigaction");
    restore_ = true;
    f_owner_ex owner{F_OWNER_TID, ::gettid()};
    Check(::fcntl(notices_, F_SETOWN_EX, &owner) == 0, "F_SETOWN_EX");
    int flags = ::fcntl(notices_, F_GETFL);
    Check(flags >= 0 && ::fcntl(notices_, F_SETFL, flags | O_ASYNC) == 0, "F_SETFL");
  }

  // A folder opened as the DOS layer opens one: its status read for its key, watched.
  int OpenFolder(int dirFd, const char* name) {
    int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Check(fd >= 0, "open folder");
    struct stat st {};
    if (Status()) Check(::fstat(fd, &st) == 0, "fstat folder");
    if (Watching()) Watch(fd);
    return fd;
  }

  void Watch(int fd) {
    constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    Check(::inotify_add_watch(notices_, self.c_str(), kChanges) >= 0, "inotify_add_watch");
  }

  void ReadNotices() {
    if (notices_ < 0) return;
    if (variant_ != kNoSignal && !noticeCame.exchange(false)) return;
    alignas(inotify_event) static char buffer[64 * 1024];
    while (::read(notices_, buffer, sizeof buffer) < 0 && errno == EINTR) {
    }
  }

  void ReadEntries(int fd) {
    alignas(8) static char buffer[128 * 1024];
    for (;;) {
      long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      Check(got >= 0, "getdents64");
      if (got == 0) return;
    }
  }

  // The walk of the tree, breadth first: every folder opened from its parent, watched
  // and listed; then the search's status of every file, from its folder; the
  // destination listed. Without the scan the folders are still opened and watched.
  void Scan() {
    struct statfs fsInfo {};
    Check(::fstatfs(root_, &fsInfo) == 0, "fstatfs");
    const bool listing = variant_ != kNoScan;
    std::map<std::string, int> opened = {{"", root_}};
    if (listing) ReadEntries(root_);
    for (const std::string& folder : folders_) {
      if (folder.empty()) continue;
      const std::size_t slash = folder.rfind('/');
      const int parent = opened.at(slash == std::string::npos ? "" : folder.substr(0, slash));
      const int fd =
          OpenFolder(parent, folder.c_str() + (slash == std::string::npos ? 0 : slash + 1));
      folderFds_.push_back(fd);
      opened[folder] = fd;
      if (listing) ReadEntries(fd);
    }
    if (!listing) return;
    struct stat st {};
    for (const TreeFile& file : byFolder_) {
      const std::size_t slash = file.path.rfind('/');
      const int folder = opened.at(slash == std::string::npos ? "" : file.path.substr(0, slash));
      const char* name = file.path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
      Check(::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0, "fstatat");
    }
    ReadEntries(dest_);
  }

  // Per file, as the copy passes make them: the free space; the source opened beneath
  // the tree's root (a file of the root folder from that folder) and its status; the
  // copy made afresh, which brings a notice and its signal; the bytes in one call that
  // asks for one more; the source closed; the copy's time; the copy closed; the notice
  // read; the record appended.
  void Copies() {
    open_how how{};
    how.flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (std::size_t k = 0; k < order_.size(); ++k) {
      const std::string& file = order_[k].path;
      const std::size_t slash = file.rfind('/');
      const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
      struct statvfs space {};
      if (variant_ != kNoFreeSpace) Check(::fstatvfs(dest_, &space) == 0, "fstatvfs");
      int in =
          slash == std::string::npos
              ? ::openat(root_, name.c_str(), how.flags)
              : static_cast<int>(::syscall(SYS_openat2, root_, file.c_str(), &how, sizeof how));
      Check(in >= 0, "open source");
      struct stat st {};
      st.st_mtim = order_[k].mtime;
      if (Status()) Check(::fstat(in, &st) == 0, "fstat source");
      int out = ::openat(dest_, name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
      Check(out >= 0, "create copy");
      ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, order_[k].size + 1, 0);
      Check(n == static_cast<ssize_t>(order_[k].size), "copy_file_range");
      ::close(in);
      if (variant_ != kNoTime) {
        const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        Check(::futimens(out, times) == 0, "futimens");
      }
      Check(::close(out) == 0, "close copy");
      ReadNotices();
      if (variant_ != kNoCatalogue) Record(file, name);
    }
  }

  // The catalogue kept open between appends: made at the first, its status checked at
  // every later one, each record one write.
  void Record(const std::string& file, const std::string& name) {
    if (catalogue_ < 0) {
      catalogue_ = ::openat(
          dest_, "FILELIST.CRV",
          O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
      Check(catalogue_ >= 0, "create catalogue");
    } else if (variant_ == kNarrowCatalogueStatus) {
      struct statx st {};
      Check(::statx(catalogue_, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MODE | STATX_SIZE, &st) == 0,
            "statx catalogue");
    } else if (Status()) {
      struct stat st {};
      Check(::fstat(catalogue_, &st) == 0, "fstat catalogue");
    }
    std::string record = "C:\\" + file + "\r\n" + name + "\r\n";
    std::replace(record.begin(), record.end(), '/', '\\');
    Check(::write(catalogue_, record.data(), record.size()) == static_cast<ssize_t>(record.size()),
          "write record");
  }

  int variant_;
  const std::string& tree_;
  const std::vector<std::string>& folders_;
  const std::vector<TreeFile>& byFolder_;
  const std::vector<TreeFile>& order_;
  std::string target_;
  int notices_ = -1, root_ = -1, dest_ = -1, catalogue_ = -1;
  std::vector<int> folderFds_;
  struct sigaction before_ {};
  bool restore_ = false;
};

void BM_FlatBackupHostWorkFloor(benchmark::State& state) {
  const int variant = static_cast<int>(state.range(0));
  const bench::TreeShape shape = bench::SmallFiles();
  const std::string tree = bench::MakeBenchTree(shape);
  const std::vector<std::string> files = bench::TreeFiles(shape);
  const std::vector<std::string> folders = bench::TreeFolders(shape);
  // The search finds the files folder by folder; the copy passes take them largest first.
  std::vector<TreeFile> byFolder;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::time_t date =
        shape.dateBase +
        static_cast<std::time_t>(i % static_cast<std::size_t>(shape.dateSpreadDays)) * 86400;
    byFolder.push_back({files[i], shape.fileSize + (i * 7919) % (shape.sizeSpread + 1), {date, 0}});
  }
  std::stable_sort(byFolder.begin(), byFolder.end(), [](const TreeFile& a, const TreeFile& b) {
    return a.path.substr(0, a.path.rfind('/') + 1) < b.path.substr(0, b.path.rfind('/') + 1);
  });
  std::vector<TreeFile> order = byFolder;
  std::stable_sort(order.begin(), order.end(),
                   [](const TreeFile& a, const TreeFile& b) { return a.size > b.size; });
  Replay replay(variant, tree, folders, byFolder, order);
  std::string target;
  bench::RunPaired(state, "ratio_vs_cp",
                   {.prepareOurs = [&] { target = bench::FreshFolder("floor-target"); },
                    .ours = [&] { replay.Run(target); },
                    .preparePeer = [&] { target = bench::FreshFolder("cp-target"); },
                    .peer = [&] { bench::CpFlat(tree, files, target); }});
  fs::remove_all(bench::BenchBase() + "/floor-target");
  fs::remove_all(bench::BenchBase() + "/cp-target");
  state.SetLabel(VariantName(variant));
}

BENCHMARK(BM_FlatBackupHostWorkFloor)
    ->DenseRange(kAll, kNarrowCatalogueStatus)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
}  // namespace corvane

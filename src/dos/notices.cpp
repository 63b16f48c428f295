#include "dos/notices.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <thread>

#include "dos/host_calls.h"
#include "dos/listing.h"
#include "state.h"

namespace corvane {

namespace {

// Changes to the folder's entries and the folder's going away. Nothing that happens to
// the files in it (their contents, their attributes, read afresh when asked for): a
// watch for those would cost the host a walk over every entry of the folder.
constexpr std::uint32_t kEntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kWatchedChanges =
    kEntryChanges | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kFolderGone = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// File systems whose every change, by any program, passes through this machine's
// kernel and so reaches the notices. Network and user-space file systems may change
// behind its back and are checked by their change times instead.
bool SendsEveryNotice(long type) {
  constexpr long kLocal[] = {
      EXT4_SUPER_MAGIC,
      XFS_SUPER_MAGIC,
      BTRFS_SUPER_MAGIC,
      TMPFS_MAGIC,
      RAMFS_MAGIC,
      F2FS_SUPER_MAGIC,
      MSDOS_SUPER_MAGIC,
      0x2011BAB0 /* exfat */,
      0x7366746e /* ntfs3 */,
      0xca451a4e /* bcachefs */,
      0x3153464a /* jfs */,
      REISERFS_SUPER_MAGIC,
      NILFS_SUPER_MAGIC,
      0x482b /* hfsplus */,
      OVERLAYFS_SUPER_MAGIC,
  };
  return std::find(std::begin(kLocal), std::end(kLocal), type) != std::end(kLocal);
}

// One notice: a change the program made itself (the next one it expects for the
// folder) leaves the listing as it is; any other makes it stale.
void Take(const inotify_event& event) {
  DosState& dos = M.dos;
  if ((event.mask & IN_Q_OVERFLOW) != 0) {
    ForgetAllListings();
    return;
  }
  auto it = dos.watched.find(event.wd);
  if (it == dos.watched.end()) return;
  Listing& listing = *it->second;
  bool stale = false;
  if ((event.mask & kFolderGone) != 0) {
    stale = true;
  } else if ((event.mask & kEntryChanges) != 0) {
    std::vector<OwnChange>& own = listing.ownChanges;
    std::uint32_t& seen = listing.ownChangesSeen;
    if (seen < own.size() && own[seen].event == (event.mask & kEntryChanges) &&
        own[seen].hostName == event.name) {
      if (++seen == own.size()) {
        own.clear();
        seen = 0;
      }
    } else {
      stale = true;
    }
  }
  if (stale) DropListing(listing.key);
}

// Set by the signal the host raises in the reading thread as a notice comes; cleared
// just before the notices are read. The host raises it within the call that made the
// change and the thread takes it before it next returns from the host, so a DOS call
// made after anything told the program of the change (its own call, the changer's
// end, a key) finds it set.
std::atomic<bool> noticesCame{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void NoticeCame(int) {
  noticesCame.store(true);
}

// A forked child shares the notices, but their signal still goes to its parent.
void ForkedChild() {
  M.dos.noticesSignalled = false;
}

// Whether SIGIO is ours to take: no one else handles it and this thread does not block it.
bool TakeNoticeSignal() {
  static const bool taken = [] {
    struct sigaction current {};
    if (sigaction(SIGIO, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL) {
      return false;
    }
    struct sigaction ours {};
    ours.sa_handler = NoticeCame;
    ours.sa_flags = SA_RESTART;  // a blocking call that a notice interrupts goes on
    sigemptyset(&ours.sa_mask);
    if (sigaction(SIGIO, &ours, nullptr) != 0) return false;
    pthread_atfork(nullptr, nullptr, ForkedChild);
    return true;
  }();
  sigset_t blocked;
  return taken && pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0 &&
         sigismember(&blocked, SIGIO) == 0;
}

// Asks the host to raise SIGIO in this thread whenever a notice comes; false when it
// cannot, and the notices are then read at every call.
bool SignalNotices(int fd) {
  if (!TakeNoticeSignal()) return false;
  f_owner_ex owner{F_OWNER_TID, ::gettid()};
  if (sys::fcntl(fd, F_SETOWN_EX, &owner) != 0) return false;
  int flags = sys::fcntl(fd, F_GETFL, 0L);
  return flags >= 0 && sys::fcntl(fd, F_SETFL, static_cast<long>(flags | O_ASYNC)) == 0;
}

}  // namespace

bool LocalDevice(std::uint64_t device, int fd) {
  auto& known = M.dos.noticesOnDevice;
  auto it = known.find(device);
  if (it != known.end()) return it->second;
  struct statfs fs {};
  if (sys::fstatfs(fd, &fs) != 0) return false;
  return known[device] = SendsEveryNotice(static_cast<long>(fs.f_type));
}

bool KnownLocalDevice(std::uint64_t device) {
  auto it = M.dos.noticesOnDevice.find(device);
  return it != M.dos.noticesOnDevice.end() && it->second;
}

DosCall::DosCall() {
  if (M.dos.callDepth++ == 0) M.dos.noticesRead = false;
}

DosCall::~DosCall() {
  --M.dos.callDepth;
}

void ReadNotices() {
  DosState& dos = M.dos;
  if (dos.callDepth > 0 && dos.noticesRead) return;
  dos.noticesRead = dos.callDepth > 0;
  if (!dos.notices.Ok()) return;
  // Nothing to read when no notice came since the last reading.
  if (dos.noticesSignalled && std::this_thread::get_id() == dos.noticesReader &&
      !noticesCame.exchange(false)) {
    return;
  }
  constexpr std::size_t kRoom = 64 * 1024;
  alignas(inotify_event) static char buffer[kRoom];
  for (;;) {
    ssize_t got = sys::read(dos.notices.Get(), buffer, kRoom);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno != EAGAIN) ForgetAllListings();  // nothing tells of changes now
    if (got <= 0) return;
    // The host pads each notice so that the next one is aligned; a name ends in a NUL.
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += sizeof(inotify_event) + event->len;
      Take(*event);
      if (!dos.notices.Ok()) return;  // an overflow forgot every listing
    }
    // A full buffer may have left notices behind.
    if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= kRoom) return;
  }
}

int WatchFolder(const HostFolder& folder) {
  DosState& dos = M.dos;
  if (dos.noticesFailed || !LocalDevice(folder.key.first, folder.Get())) return -1;
  if (!dos.notices.Ok()) {
    dos.notices.Reset(sys::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!dos.notices.Ok()) {
      dos.noticesFailed = errno != EMFILE && errno != ENFILE;
      return -1;
    }
    // Nothing can come before the first watch, which is added after this.
    noticesCame.store(false);
    dos.noticesSignalled = SignalNotices(dos.notices.Get());
    dos.noticesReader = std::this_thread::get_id();
  }
  // The folder we hold open, through its descriptor: no path is looked up again.
  std::string self = "/proc/self/fd/" + std::to_string(folder.Get());
  return sys::inotify_add_watch(dos.notices.Get(), self.c_str(), kWatchedChanges);
}

void Unwatch(int watch) {
  DosState& dos = M.dos;
  dos.watched.erase(watch);
  if (dos.notices.Ok()) sys::inotify_rm_watch(dos.notices.Get(), watch);
}

void CloseNotices() {
  M.dos.watched.clear();
  M.dos.notices.Reset();
}

}  // namespace corvane

#include "dos/notice_signal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "dos/host_calls.h"

namespace corvane {

namespace {

// Set by the handler; cleared before each reading of the notices.
std::atomic<bool> noticeCame{true};
static_assert(std::atomic<bool>::is_always_lock_free);
// The thread the announcements go to, 0 while there is none; a forked child has none,
// as its parent's thread gets them.
std::atomic<pid_t> announcedTo{0};
thread_local pid_t thisThread = 0;  // asked of the host once per thread

void OnNotice(int) {
  noticeCame.store(true);
}

// The one thread of the child is the one that forked, under an id of its own.
void InForkedChild() {
  thisThread = 0;
  announcedTo.store(0);
}

pid_t ThisThread() {
  if (thisThread == 0) thisThread = ::gettid();
  return thisThread;
}

// The handler, once; false when another part of the program handles SIGIO.
bool HandleSignal() {
  static const bool handled = [] {
    struct sigaction old {};
    if (::sigaction(SIGIO, nullptr, &old) != 0) return false;
    if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) return false;
    struct sigaction own {};
    own.sa_handler = OnNotice;
    own.sa_flags = SA_RESTART;  // a blocking call it interrupts goes on
    ::sigemptyset(&own.sa_mask);
    if (::sigaction(SIGIO, &own, nullptr) != 0) return false;
    return ::pthread_atfork(nullptr, nullptr, InForkedChild) == 0;
  }();
  return handled;
}

}  // namespace

bool AnnounceNotices(int fd) {
  announcedTo.store(0);
  if (!HandleSignal()) return false;
  sigset_t io;
  ::sigemptyset(&io);
  ::sigaddset(&io, SIGIO);
  if (::pthread_sigmask(SIG_UNBLOCK, &io, nullptr) != 0) return false;
  f_owner_ex owner{F_OWNER_TID, ThisThread()};
  if (sys::fcntl(fd, F_SETOWN_EX, &owner) != 0) return false;
  int flags = sys::fcntl(fd, F_GETFL);
  if (flags < 0 || sys::fcntl(fd, F_SETFL, flags | O_ASYNC) != 0) return false;
  // Nothing is watched through it yet: every notice it will hold is announced.
  noticeCame.store(false);
  announcedTo.store(ThisThread());
  return true;
}

bool NoticesAnnounced() {
  return announcedTo.load() == ThisThread();
}

bool NoticeMayHaveCome() {
  return noticeCame.load() || !NoticesAnnounced();
}

void TakeAnnouncement() {
  noticeCame.store(false);
}

void EndAnnouncements() {
  announcedTo.store(0);
}

}  // namespace corvane

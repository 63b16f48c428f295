#pragma once
// The host's notices of changes to the folders whose listings are kept: one watch per
// folder, all read through one descriptor, at most once per DOS service call, and only
// when the host's signal tells that one came (where it can give that signal). A notice
// of a change the program did not make itself makes the folder's listing stale.
#include <cstdint>
#include <string>

#include "dos/dos_state.h"

namespace corvane {

// Marks one DOS service call; calls made inside it share its reading of the notices.
class DosCall {
 public:
  DosCall();
  ~DosCall();
  DosCall(const DosCall&) = delete;
  DosCall& operator=(const DosCall&) = delete;
};

// Reads the notices that came since they were last read, once in a DOS call (outside
// one, every time). Stale listings leave the cache.
void ReadNotices();

// Whether the file system of the device, on which fd is open, is one whose every change
// passes through this machine's kernel, and whose permissions it checks itself: a local
// one, not a network or user-space file system. Asked of the host once per device.
bool LocalDevice(std::uint64_t device, int fd);
// The same for a device asked about before; false for any other.
bool KnownLocalDevice(std::uint64_t device);

// Starts watching the folder before it is read: the watch, or -1 when its file system
// does not tell of every change (a network file system) or the host refuses.
int WatchFolder(const HostFolder& folder);
void Unwatch(int watch);
// Ends every watch at once.
void CloseNotices();

}  // namespace corvane

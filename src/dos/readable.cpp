#include "dos/readable.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <sstream>
#include <string>

#include "dos/host_calls.h"
#include "dos/host_io.h"

namespace corvane {

namespace {

// Whether the effective set holds CAP_DAC_OVERRIDE or CAP_DAC_READ_SEARCH.
bool ReadsPastModes() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (sys::capget(&header, data) != 0) return false;
  constexpr std::uint32_t kPastModes = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  return (data[0].effective & kPastModes) != 0;
}

// Whether an id map of /proc/self (uid_map, gid_map) maps every id to itself: the
// host's own user namespace, where a capability holds over every file.
bool MapsEveryId(const char* map) {
  Fd fd(sys::open((std::string("/proc/self/") + map).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Ok()) return false;
  char text[256];
  ssize_t got = sys::read(fd.Get(), text, sizeof text - 1);
  if (got <= 0) return false;
  std::istringstream lines(std::string(text, static_cast<std::size_t>(got)));
  std::uint64_t inside = 1, outside = 1, count = 0;
  std::string rest;
  if (!(lines >> inside >> outside >> count)) return false;
  return inside == 0 && outside == 0 && count == 4294967295u && !(lines >> rest);
}

}  // namespace

const Credentials& OwnCredentials() {
  static const Credentials own = [] {
    Credentials me;
    me.uid = ::geteuid();
    me.readsPastModes = ReadsPastModes();
    me.mapsEveryId = MapsEveryId("uid_map") && MapsEveryId("gid_map");
    return me;
  }();
  return own;
}

Readability ReadabilityOf(const struct stat& st, const Credentials& me, bool localFileSystem) {
  // Elsewhere a server or a program decides, and in a user namespace of its own the
  // owners shown may be ids it does not map: only the host can tell.
  if (!S_ISREG(st.st_mode) || !localFileSystem || !me.mapsEveryId) return Readability::AskTheHost;
  if (me.readsPastModes) return Readability::Readable;
  if (st.st_uid == me.uid) {
    return (st.st_mode & S_IRUSR) != 0 ? Readability::Readable : Readability::Unreadable;
  }
  return Readability::AskTheHost;
}

std::optional<bool> ReadableByStatus(const struct stat& st, bool localFileSystem) {
  switch (ReadabilityOf(st, OwnCredentials(), localFileSystem)) {
    case Readability::Readable:
      return true;
    case Readability::Unreadable:
      return false;
    case Readability::AskTheHost:
      break;
  }
  return std::nullopt;
}

}  // namespace corvane

#include "dos/writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "dos/drives.h"
#include "dos/floppy.h"
#include "dos/host_calls.h"
#include "dos/listing.h"

namespace corvane {

DosStatus FileWriter::Write(const char* data, std::size_t count) {
  std::uint64_t room = limit > size ? limit - size : 0;
  std::size_t fits = static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
  std::size_t done = 0;
  while (done < fits) {
    ssize_t n = sys::write(fd.Get(), data + done, fits - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      DosStatus status = StatusOfErrno(errno);
      size += done;
      return status == DosStatus::DiskFull ? status : DosStatus::AccessDenied;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  size += done;
  return done == count ? DosStatus::Ok : DosStatus::DiskFull;
}

void RemoveMadeFile(const HostFolder& folder, const std::string& hostName) noexcept {
  try {
    if (sys::unlinkat(folder.Get(), hostName.c_str(), 0) == 0) {
      NoteChange(folder, hostName, "", false);
    } else {
      ForgetListing(folder);
    }
  } catch (...) {  // only running out of memory: the listing goes
    ForgetListing(folder);
  }
}

DosStatus CreateLocated(const Located& where, CreateMode mode, FileWriter& out,
                        const struct stat* notSameAs) {
  RequireWritable(*where.drive);
  std::string host;
  bool created = !where.entry;
  if (mode == CreateMode::New && !created) return DosStatus::Exists;
  if (created) {
    DosStatus status = NewHostName(where, host);
    if (status == DosStatus::Ok)
      status = RoomForEntry(*where.drive, where.InRoot(), *where.listing, 0);
    if (status != DosStatus::Ok) return status;
  } else {
    if (where.entry->isDir) return DosStatus::AccessDenied;
    host = where.entry->hostName;
  }
  int dir = where.folder->Get();
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (mode == CreateMode::Append) flags |= O_APPEND;
  auto failed = [](int error) {
    DosStatus status = StatusOfErrno(error);
    return status == DosStatus::FileNotFound ? DosStatus::AccessDenied : status;
  };
  Fd fd;
  // A name the listing does not hold is made afresh, without looking it up first (a
  // costly miss in a large folder). When the host has it after all (a link, a special
  // file, a file made since the listing was read), it gets the checks below.
  bool fresh = false;
  if (created) {
    fd.Reset(sys::openat(dir, host.c_str(), flags | O_EXCL, 0666));
    int error = errno;
    fresh = fd.Ok();
    if (!fresh && error != EEXIST) return failed(error);
    if (!fresh && mode == CreateMode::New) {
      ForgetListing(*where.folder);  // behind the host, which has the name
      return DosStatus::Exists;
    }
  }
  struct stat st {};
  if (!fresh) {
    if (sys::fstatat(dir, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      // Read-only for whoever runs the program, as DOS would refuse it.
      if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return DosStatus::AccessDenied;
    }
    fd.Reset(sys::openat(dir, host.c_str(), flags, 0666));
    if (!fd.Ok()) return failed(errno);
  }
  // A name the listing did not hold that the host had all the same: the listing is
  // behind the host, and is read again.
  if (created && fresh) NoteChange(*where.folder, "", host, false);
  if (created && !fresh) ForgetListing(*where.folder);
  if (!fresh) {
    if (sys::fstat(fd.Get(), &st) != 0) return StatusOfErrno(errno);
    if (!S_ISREG(st.st_mode)) return DosStatus::AccessDenied;
    if (notSameAs != nullptr && st.st_dev == notSameAs->st_dev && st.st_ino == notSameAs->st_ino) {
      return DosStatus::AccessDenied;
    }
    if (mode == CreateMode::Truncate && st.st_size != 0) {
      if (sys::ftruncate(fd.Get(), 0) != 0) return StatusOfErrno(errno);
      st.st_size = 0;
    }
  }
  out.fd = std::move(fd);
  out.size = fresh ? 0 : static_cast<std::uint64_t>(st.st_size);
  out.limit = std::numeric_limits<std::uint64_t>::max();
  if (where.drive->spec.floppy) {
    try {
      FloppyUsage usage = UsageOf(*where.drive);
      out.limit = static_cast<std::uint64_t>(ClustersFor(out.size, usage.clusterBytes) +
                                             usage.FreeClusters()) *
                  static_cast<std::uint64_t>(usage.clusterBytes);
    } catch (...) {
      // A file made just now that cannot be written goes again.
      if (fresh) {
        out.fd.Close();
        RemoveMadeFile(*where.folder, host);
      }
      throw;
    }
  }
  return DosStatus::Ok;
}

}  // namespace corvane

// Copying a file keeping its modification time.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "dos/copying.h"
#include "dos/dos.h"
#include "dos/host_calls.h"
#include "dos/image_drive.h"
#include "dos/image_services.h"
#include "dos/notices.h"
#include "dos/resolve.h"
#include "dos/writing.h"
#include "state.h"

namespace corvane {

namespace {

// One step of the copy: large, so that a large file takes few calls; a short read still
// ends the copy and a write that does not fit still stops where the room ends.
constexpr std::size_t kCopyStep = std::size_t{1} << 20;
// What the kernel is asked to copy at once, within the room the target has: small
// enough that the window is looked after several times a second on a slow disk.
constexpr std::uint64_t kKernelStep = std::uint64_t{8} << 20;

// Between steps the window shows the progress screen and answers the desktop.
void KeepHostAlive() {
  if (M.host) M.host->KeepAlive();
}

char* CopyBuffer() {
  static const std::unique_ptr<char[]> buffer(new char[kCopyStep]);
  return buffer.get();
}

// Copies in the kernel, without passing the bytes through the program, while the
// target has room: true when it reached the end of the source (a copy that came short
// of what was asked, as a short read ends a DOS copy). What is left (all of it where the
// host cannot copy that way) goes to the steps, which also report any failure.
bool KernelCopy(int in, FileWriter& out, std::uint64_t expected) {
  // One call for a file of the size it had: a byte more is asked for, so that it comes
  // short at the end.
  std::uint64_t ask = std::min(expected + 1, kKernelStep);
  for (;;) {
    std::uint64_t room = out.limit > out.size ? out.limit - out.size : 0;
    if (room == 0) return false;
    std::uint64_t want = std::min(room, ask);
    ssize_t n = sys::copy_file_range(in, out.fd.Get(), static_cast<std::size_t>(want));
    if (n < 0 && errno == EINTR) continue;
    // 0 is the end of the source, or a host that copies nothing this way: the steps tell.
    if (n <= 0) return false;
    out.size += static_cast<std::uint64_t>(n);
    // Short of what was asked once the whole file is there: its end. (A copy the host
    // cut short on its own, a signal say, goes on.)
    if (static_cast<std::uint64_t>(n) < want && out.size >= expected) return true;
    ask = kKernelStep;
    KeepHostAlive();
  }
}

// The copy in steps: DiskFull when a write came short, AccessDenied when a read failed
// or a write was refused.
DosStatus CopySteps(int in, FileWriter& out) {
  char* buffer = CopyBuffer();
  for (;;) {
    ssize_t got = sys::read(in, buffer, kCopyStep);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      StatusOfErrno(errno);
      return DosStatus::AccessDenied;
    }
    if (got == 0) return DosStatus::Ok;
    DosStatus status = out.Write(buffer, static_cast<std::size_t>(got));
    if (status != DosStatus::Ok) return status;
    if (static_cast<std::size_t>(got) < kCopyStep) return DosStatus::Ok;
    KeepHostAlive();
  }
}

// The DOS code for a source that cannot be opened.
int SourceCode(DosStatus status) {
  switch (status) {
    case DosStatus::FileNotFound:
    case DosStatus::PathNotFound:
    case DosStatus::TooManyFiles:
      return static_cast<int>(status);
    default:
      return static_cast<int>(DosStatus::AccessDenied);
  }
}

// A file made afresh for a copy, removed again unless the copy was completed.
class FreshTarget {
 public:
  FreshTarget(FolderFd folder, std::string hostName)
      : folder_(std::move(folder)), hostName_(std::move(hostName)) {}
  ~FreshTarget() {
    if (folder_ != nullptr) RemoveMadeFile(*folder_, hostName_);
  }
  FreshTarget(const FreshTarget&) = delete;
  FreshTarget& operator=(const FreshTarget&) = delete;
  void Keep() { folder_.reset(); }

 private:
  FolderFd folder_;
  std::string hostName_;
};

int NoRoomOr(DosStatus status, int otherwise) {
  return status == DosStatus::DiskFull || status == DosStatus::DirectoryFull ? kNoRoomBeside
                                                                             : otherwise;
}

}  // namespace

int OpenCopySource(const std::string& source, Fd& in, struct stat& info) {
  Located from;
  DosStatus status = LocateForReading(source, from);
  if (status == DosStatus::Ok) status = OpenLocatedFile(from, in, &info);
  return status == DosStatus::Ok ? 0 : SourceCode(status);
}

DosStatus CopyContents(int in, std::uint64_t size, FileWriter& out) {
  KeepHostAlive();  // what was drawn before the copy is shown during it
  return KernelCopy(in, out, size) ? DosStatus::Ok : CopySteps(in, out);
}

bool DateLikeSource(const FileWriter& out, const struct stat& source) {
  const timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
  return sys::futimens(out.fd.Get(), times) == 0;
}

int CopyFile(const std::string& source, const std::string& target) {
  DosCall call;
  if (OnImage(source) || OnImage(target)) return CopyWithImages(source, target);
  Fd in;
  struct stat sourceStat {};
  if (int code = OpenCopySource(source, in, sourceStat); code != 0) return code;
  FileWriter out;
  {
    Located to;
    DosStatus status = Locate(target, to);
    if (status == DosStatus::Ok) status = CreateLocated(to, CreateMode::Truncate, out, &sourceStat);
    if (status != DosStatus::Ok) return -1;
  }
  if (CopyContents(in.Get(), static_cast<std::uint64_t>(sourceStat.st_size), out) !=
      DosStatus::Ok) {
    return -1;
  }
  in.Close();
  bool dated = DateLikeSource(out, sourceStat);
  bool closed = out.fd.Close();
  return dated && closed ? 0 : -1;
}

int CopyToNewFile(const std::string& source, const std::string& target) {
  DosCall call;
  if (OnImage(source) || OnImage(target)) return kNotNew;
  Fd in;
  struct stat sourceStat {};
  if (int code = OpenCopySource(source, in, sourceStat); code != 0) return code;
  Located to;
  if (Locate(target, to) != DosStatus::Ok) return -1;
  if (to.entry) return kNotNew;
  std::string host;
  if (NewHostName(to, host) != DosStatus::Ok) return -1;
  FileWriter out;
  DosStatus status = CreateLocated(to, CreateMode::New, out);
  if (status == DosStatus::Exists) return kNotNew;
  if (status != DosStatus::Ok) return NoRoomOr(status, -1);
  FreshTarget made(to.folder, host);
  status = CopyContents(in.Get(), static_cast<std::uint64_t>(sourceStat.st_size), out);
  if (status != DosStatus::Ok) return NoRoomOr(status, -1);
  in.Close();
  if (!DateLikeSource(out, sourceStat) || !out.fd.Close()) return -1;
  made.Keep();
  return 0;
}

}  // namespace corvane

// Copying a file keeping its modification time.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "dos/dos.h"
#include "dos/resolve.h"
#include "dos/writing.h"

namespace corvane {

namespace {

constexpr std::size_t kCopyStep = 4096;
std::array<char, kCopyStep> CopyBuffer;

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

}  // namespace

int CopyFile(const std::string& source, const std::string& target) {
  Fd in;
  struct stat sourceStat {};
  {
    Located from;
    DosStatus status = Locate(source, from);
    if (status == DosStatus::Ok) status = OpenLocatedFile(from, in, &sourceStat);
    if (status != DosStatus::Ok) return SourceCode(status);
  }
  FileWriter out;
  {
    Located to;
    DosStatus status = Locate(target, to);
    if (status == DosStatus::Ok) status = CreateLocated(to, CreateMode::Truncate, out, &sourceStat);
    if (status != DosStatus::Ok) return -1;
  }
  for (;;) {
    ssize_t got = ::read(in.Get(), CopyBuffer.data(), kCopyStep);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      StatusOfErrno(errno);
      return -1;
    }
    if (got == 0) break;
    if (out.Write(CopyBuffer.data(), static_cast<std::size_t>(got)) != DosStatus::Ok) return -1;
    if (static_cast<std::size_t>(got) < kCopyStep) break;
  }
  in.Close();
  const timespec times[2] = {{0, UTIME_OMIT}, sourceStat.st_mtim};
  bool dated = ::futimens(out.fd.Get(), times) == 0;
  bool closed = out.fd.Close();
  return dated && closed ? 0 : -1;
}

}  // namespace corvane

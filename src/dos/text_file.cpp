// Sequential text files.
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/host_calls.h"
#include "dos/resolve.h"
#include "dos/scratch.h"
#include "dos/writing.h"

namespace corvane {

namespace {

constexpr std::size_t kReadStep = 4096;
// The longest line read at once, as long as a string may be; the rest of a longer
// line (a file that is not text) comes as the next lines.
constexpr std::size_t kMaxLine = 32767;
constexpr char kCtrlZ = 0x1A;  // the end of a DOS text file

}  // namespace

struct TextFile::Impl {
  OpenMode mode = OpenMode::Input;
  char drive = 0;
  int disk = 0;     // floppies: the disk the file is on
  FileWriter file;  // the open file (its writer when not for input)
  Located where;    // Replace: the file to replace, and the scratch file written instead
  Scratch scratch;
  std::string buffer;
  std::size_t at = 0;
  bool ended = false;  // nothing more to read from the host file

  // A floppy whose disk was changed since the file was opened is not ready.
  void CheckDisk() const {
    const DosDrive* d = FindDrive(drive);
    if (d == nullptr || (d->spec.floppy && d->disk != disk)) ThrowCritical(kErrDiskNotReady);
  }
  // Makes sure a byte is buffered unless the file is at its end.
  bool More() {
    while (at >= buffer.size() && !ended) {
      buffer.resize(kReadStep);
      at = 0;
      ssize_t got = sys::read(file.fd.Get(), buffer.data(), kReadStep);
      if (got < 0 && errno == EINTR) {
        buffer.clear();
        continue;
      }
      if (got < 0) ThrowStatement(StatusOfErrno(errno));
      if (got == 0) ended = true;
      buffer.resize(static_cast<std::size_t>(got));
      std::size_t end = buffer.find(kCtrlZ);
      if (end != std::string::npos) {
        buffer.resize(end);
        ended = true;
      }
    }
    return at < buffer.size();
  }
};

TextFile::TextFile(const std::string& path, OpenMode mode) : impl_(nullptr) {
  auto impl = std::make_unique<Impl>();
  impl->mode = mode;
  Located where;
  DosStatus status = Locate(path, where);
  if (status != DosStatus::Ok) ThrowStatement(status);
  if (mode == OpenMode::Input) {
    status = OpenLocatedFile(where, impl->file.fd);
  } else if (mode == OpenMode::Replace) {
    status = OpenScratch(where, 0, impl->file, impl->scratch);
  } else {
    status = CreateLocated(
        where, mode == OpenMode::Output ? CreateMode::Truncate : CreateMode::Append, impl->file);
  }
  if (status != DosStatus::Ok) ThrowStatement(status);
  impl->drive = where.drive->spec.letter;
  impl->disk = where.drive->disk;
  if (mode == OpenMode::Replace) impl->where = std::move(where);
  impl_ = impl.release();
}

TextFile::~TextFile() {
  delete impl_;
}

void TextFile::Write(const std::string& bytes) {
  if (!impl_->file.fd.Ok() || impl_->mode == OpenMode::Input) {
    throw FileError(kErrBadFileMode, "Bad file mode");
  }
  impl_->CheckDisk();
  DosStatus status = impl_->file.Write(bytes.data(), bytes.size());
  if (status != DosStatus::Ok) ThrowStatement(status);
}

void TextFile::WriteLine(const std::string& line) {
  Write(line + "\r\n");
}

std::string TextFile::ReadLine() {
  if (!impl_->file.fd.Ok() || impl_->mode != OpenMode::Input) {
    throw FileError(kErrBadFileMode, "Bad file mode");
  }
  impl_->CheckDisk();
  if (!impl_->More()) throw FileError(kErrInputPastEnd, "Input past end of file");
  std::string line;
  while (line.size() < kMaxLine && impl_->More()) {
    char c = impl_->buffer[impl_->at++];
    if (c == '\n') break;
    if (c == '\r') {
      if (impl_->More() && impl_->buffer[impl_->at] == '\n') ++impl_->at;
      break;
    }
    line += c;
  }
  return line;
}

bool TextFile::Eof() {
  if (!impl_->file.fd.Ok() || impl_->mode != OpenMode::Input) return true;
  impl_->CheckDisk();
  return !impl_->More();
}

void TextFile::Close() {
  if (!impl_->file.fd.Ok()) return;
  if (impl_->mode == OpenMode::Replace) {
    impl_->CheckDisk();
    DosStatus status = PutInPlace(impl_->where, impl_->file, impl_->scratch);
    if (status != DosStatus::Ok) {
      Discard();
      ThrowStatement(status);
    }
  }
  int error = 0;
  if (!impl_->file.fd.Close()) error = errno;
  if (error != 0 && impl_->mode != OpenMode::Input) ThrowStatement(StatusOfErrno(error));
}

void TextFile::Discard() {
  impl_->scratch.Remove();
  impl_->file.fd.Close();
}

}  // namespace corvane

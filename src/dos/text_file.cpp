// Sequential text files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/host_calls.h"
#include "dos/image_drive.h"
#include "dos/image_text.h"
#include "dos/kept_append.h"
#include "dos/notices.h"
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
  std::unique_ptr<ImageText> image;  // a file of an image drive instead
  std::string buffer;
  std::size_t at = 0;
  std::string line;            // the line being read, kept when a read fails before its end
  bool afterCr = false;        // the last line ended at a CR, perhaps the first of a CR LF
  bool ended = false;          // nothing more to read from the host file
  std::uint64_t consumed = 0;  // bytes read from the host file before the buffer's
  bool partial = false;        // a Ctrl+Z before the file's end, or a line cut in parts
  FolderFd folder;             // Append: the file's folder and host name, to keep it open
  std::string hostName;
  char lastWritten = '\0';  // Append: the last byte written, '\0' when not known

  bool IsOpen() const { return file.fd.Ok() || image != nullptr; }
  // A floppy whose disk was changed since the file was opened is not ready.
  void CheckDisk() const {
    if (drive == 0) return;  // an installed file
    const DosDrive* d = FindDrive(drive);
    if (d == nullptr || (d->spec.floppy && d->disk != disk) ||
        (image != nullptr && d->image != image->OnDisk())) {
      ThrowCritical(kErrDiskNotReady, drive);
    }
  }
  // What is appended starts a line of its own: a last line without its end gets one,
  // and a Ctrl+Z that ends the file goes, as the lines after it would not be read.
  void EndLastLine(const Located& where) {
    if (file.size == 0 || lastWritten == '\n') return;
    Fd in;
    char last = 0;
    auto readLast = [&] {
      if (sys::pread(in.Get(), &last, 1, static_cast<off_t>(file.size - 1)) != 1)
        ThrowStatement(StatusOfErrno(errno));
    };
    DosStatus status = OpenLocatedFile(where, in);
    if (status != DosStatus::Ok) ThrowStatement(status);
    readLast();
    if (last == kCtrlZ) {
      if (sys::ftruncate(file.fd.Get(), static_cast<off_t>(file.size - 1)) != 0)
        ThrowStatement(StatusOfErrno(errno));
      if (--file.size == 0) return;
      readLast();
    }
    if (last == '\n' || last == '\r') return;
    status = file.Write("\r\n", 2);
    if (status != DosStatus::Ok) ThrowStatement(status);
  }
  bool FileSize(std::uint64_t& size) const {
    struct stat st {};
    if (image != nullptr) {
      size = image->Size();
      return true;
    }
    if (sys::fstat(file.fd.Get(), &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }
  // A CR ended the last line: a LF that comes next is part of its end, read or not.
  void SkipLfAfterCr() {
    if (!afterCr || !More()) return;
    if (buffer[at] == '\n') ++at;
    afterCr = false;
  }
  // Makes sure a byte is buffered unless the file is at its end.
  bool More() {
    while (at >= buffer.size() && !ended) {
      buffer.resize(kReadStep);
      at = 0;
      ssize_t got = image != nullptr ? static_cast<ssize_t>(image->Read(buffer.data(), kReadStep))
                                     : sys::read(file.fd.Get(), buffer.data(), kReadStep);
      if (got < 0 && errno == EINTR) {
        buffer.clear();
        continue;
      }
      if (got < 0) {
        buffer.clear();  // nothing was read: a retry reads from the same place
        ThrowStatement(StatusOfErrno(errno));
      }
      if (got == 0) ended = true;
      buffer.resize(static_cast<std::size_t>(got));
      std::size_t end = buffer.find(kCtrlZ);
      if (end != std::string::npos) {
        std::uint64_t size = 0;
        bool last = FileSize(size) && consumed + end + 1 >= size;
        partial = partial || !last;
        buffer.resize(end);
        ended = true;
      }
      consumed += static_cast<std::uint64_t>(got);
    }
    return at < buffer.size();
  }
};

TextFile::TextFile(const std::string& path, OpenMode mode) : impl_(nullptr) {
  DosCall call;
  auto impl = std::make_unique<Impl>();
  impl->mode = mode;
  if (OnImage(path)) {
    impl->image = std::make_unique<ImageText>(path, mode);
    impl->drive = impl->image->Drive();
    impl->disk = impl->image->Disk();
    impl_ = impl.release();
    return;
  }
  Located where;
  DosStatus status = Locate(path, where);
  if (status != DosStatus::Ok) ThrowStatement(status);
  if (mode == OpenMode::Input) {
    status = OpenLocatedFile(where, impl->file.fd);
  } else if (mode == OpenMode::Replace) {
    status = OpenScratch(where, 0, impl->file, impl->scratch);
  } else if (mode == OpenMode::Output || !TakeKeptAppend(where, impl->file, impl->lastWritten)) {
    status = CreateLocated(
        where, mode == OpenMode::Output ? CreateMode::Truncate : CreateMode::Append, impl->file);
  }
  if (status != DosStatus::Ok) ThrowStatement(status);
  if (mode == OpenMode::Append) {
    impl->EndLastLine(where);
    impl->folder = where.folder;
    impl->hostName = where.entry ? where.entry->hostName : where.name;
  }
  impl->drive = where.drive->spec.letter;
  impl->disk = where.drive->disk;
  if (mode == OpenMode::Replace) impl->where = std::move(where);
  impl_ = impl.release();
}

TextFile::TextFile(const InstalledFile& file) : impl_(nullptr) {
  auto impl = std::make_unique<Impl>();
  impl->file.fd.Reset(sys::open(file.path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!impl->file.fd.Ok() || sys::fstat(impl->file.fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
    ThrowStatement(DosStatus::FileNotFound);
  impl_ = impl.release();  // on no drive: no disk to check
}

std::string FindInstalled(const std::vector<std::string>& folders, const std::string& name) {
  for (const std::string& folder : folders) {
    std::string path = folder + "/" + name;
    struct stat st {};
    if (sys::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return {};
}

TextFile::~TextFile() {
  delete impl_;
}

void TextFile::Write(const std::string& bytes) {
  if (!impl_->IsOpen() || impl_->mode == OpenMode::Input) {
    throw FileError(kErrBadFileMode, "Bad file mode");
  }
  impl_->CheckDisk();
  if (impl_->image != nullptr) return impl_->image->Write(bytes);
  FileWriter& file = impl_->file;
  const std::uint64_t before = file.size;
  if ((file.limit > file.size ? file.limit - file.size : 0) < bytes.size())
    ThrowStatement(DosStatus::DiskFull);
  // All or nothing: what a failed write put in the file goes again.
  auto unwrite = [&] {
    if (file.size != before && sys::ftruncate(file.fd.Get(), static_cast<off_t>(before)) == 0)
      file.size = before;
  };
  DosStatus status = DosStatus::Ok;
  impl_->lastWritten = '\0';
  try {
    status = file.Write(bytes.data(), bytes.size());
  } catch (const DosFailure&) {
    unwrite();
    throw;
  }
  if (status != DosStatus::Ok) {
    unwrite();
    ThrowStatement(status);
  }
  if (!bytes.empty()) impl_->lastWritten = bytes.back();
}

void TextFile::WriteLine(const std::string& line) {
  Write(line + "\r\n");
}

std::string TextFile::ReadLine() {
  if (!impl_->IsOpen() || impl_->mode != OpenMode::Input) {
    throw FileError(kErrBadFileMode, "Bad file mode");
  }
  impl_->CheckDisk();
  Impl& in = *impl_;
  in.SkipLfAfterCr();
  if (in.line.empty() && !in.More()) throw FileError(kErrInputPastEnd, "Input past end of file");
  // The line grows in `in.line`, a buffer's run at a time, so that a read that fails
  // halfway loses none of it: the statement tried again goes on where this one stopped.
  while (in.line.size() < kMaxLine && in.More()) {
    const char* from = in.buffer.data() + in.at;
    const std::size_t room = std::min(in.buffer.size() - in.at, kMaxLine - in.line.size());
    const char* end =
        std::find_if(from, from + room, [](char c) { return c == '\r' || c == '\n'; });
    in.line.append(from, end);
    in.at += static_cast<std::size_t>(end - from);
    if (end != from + room) {
      in.afterCr = in.buffer[in.at++] == '\r';
      break;
    }
  }
  if (in.line.size() >= kMaxLine && in.More()) {
    char next = in.buffer[in.at];
    in.partial = in.partial || (next != '\r' && next != '\n');
  }
  return std::exchange(in.line, {});
}

bool TextFile::ReadWhole() const {
  return !impl_->partial;
}

bool TextFile::Eof() {
  if (!impl_->IsOpen() || impl_->mode != OpenMode::Input) return true;
  impl_->CheckDisk();
  impl_->SkipLfAfterCr();
  return impl_->line.empty() && !impl_->More();
}

void TextFile::Close() {
  if (impl_->image != nullptr) {
    if (impl_->mode == OpenMode::Replace) impl_->CheckDisk();
    std::unique_ptr<ImageText> image = std::move(impl_->image);
    return image->Close();
  }
  if (!impl_->file.fd.Ok()) return;
  if (impl_->mode == OpenMode::Replace) {
    impl_->CheckDisk();
    DosStatus status = PutInPlace(impl_->where, impl_->file, impl_->scratch);
    if (status != DosStatus::Ok) {
      Discard();
      ThrowStatement(status);
    }
  }
  // A fixed disk's file appended to is kept open for the next append.
  const DosDrive* drive = FindDrive(impl_->drive);
  if (impl_->mode == OpenMode::Append && impl_->folder != nullptr && drive != nullptr &&
      !drive->spec.floppy) {
    KeepAppend(*impl_->folder, impl_->hostName, impl_->file, impl_->lastWritten);
    return;
  }
  int error = 0;
  if (!impl_->file.fd.Close()) error = errno;
  if (error != 0 && impl_->mode != OpenMode::Input) ThrowStatement(StatusOfErrno(error));
}

void TextFile::Discard() {
  impl_->image.reset();
  impl_->scratch.Remove();
  impl_->file.fd.Close();
}

}  // namespace corvane

// Sequential text files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/host_calls.h"
#include "dos/image_drive.h"
#include "dos/image_files.h"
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
  // A file of an image drive instead, on that disk. A Replace file is kept in memory
  // until Close() writes it beside the old one.
  std::shared_ptr<FatDisk> image;
  std::unique_ptr<FatReader> imageIn;
  std::unique_ptr<FatWriter> imageOut;
  std::string imagePath;
  std::string replacement;
  Located where;  // Replace: the file to replace, and the scratch file written instead
  Scratch scratch;
  std::string buffer;
  std::size_t at = 0;
  bool ended = false;  // nothing more to read from the host file

  bool IsOpen() const { return file.fd.Ok() || image != nullptr; }
  // A floppy whose disk was changed since the file was opened is not ready.
  void CheckDisk() const {
    if (drive == 0) return;  // an installed file
    const DosDrive* d = FindDrive(drive);
    if (d == nullptr || (d->spec.floppy && d->disk != disk) || d->image != image) {
      ThrowCritical(kErrDiskNotReady);
    }
  }
  ssize_t ReadStep() {
    if (imageIn != nullptr) return static_cast<ssize_t>(imageIn->Read(buffer.data(), kReadStep));
    return sys::read(file.fd.Get(), buffer.data(), kReadStep);
  }
  // Makes sure a byte is buffered unless the file is at its end.
  bool More() {
    while (at >= buffer.size() && !ended) {
      buffer.resize(kReadStep);
      at = 0;
      ssize_t got = ReadStep();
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
  if (OnImage(path)) {
    OpenOnImage(path, *impl);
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

void TextFile::OpenOnImage(const std::string& path, Impl& impl) {
  ImageLocated where;
  DosStatus status = LocateOnImage(path, where);
  if (status == DosStatus::Ok) {
    switch (impl.mode) {
      case OpenMode::Input:
        status = OpenImageFile(where, impl.imageIn);
        break;
      case OpenMode::Replace:
        RequireWritable(*where.drive);
        status = RoomBeside(where, 0);
        break;
      default:
        status = CreateImageFile(
            where, impl.mode == OpenMode::Output ? CreateMode::Truncate : CreateMode::Append, true,
            impl.imageOut);
    }
  }
  if (status != DosStatus::Ok) ThrowStatement(status);
  impl.drive = where.drive->spec.letter;
  impl.disk = where.drive->disk;
  impl.image = where.disk;
  impl.imagePath = path;
}

void TextFile::WriteOnImage(const std::string& bytes) {
  Impl& impl = *impl_;
  DosStatus status = DosStatus::Ok;
  if (impl.mode == OpenMode::Replace) {
    ImageLocated where;
    status = LocateOnImage(impl.imagePath, where);
    if (status == DosStatus::Ok) status = RoomBeside(where, impl.replacement.size() + bytes.size());
    if (status == DosStatus::Ok) impl.replacement += bytes;
  } else {
    // Each write is on the disk, entry and all, when it returns.
    status = impl.imageOut->Write(bytes.data(), bytes.size());
    std::uint16_t time = 0, date = 0;
    DosTimeNow(time, date);
    impl.imageOut->Commit(time, date);
  }
  if (status != DosStatus::Ok) ThrowStatement(status);
}

void TextFile::CloseOnImage() {
  Impl& impl = *impl_;
  std::shared_ptr<FatDisk> disk = std::move(impl.image);
  impl.imageIn.reset();
  impl.imageOut.reset();
  if (impl.mode != OpenMode::Replace) return;
  std::string bytes = std::move(impl.replacement);
  ImageLocated where;
  std::unique_ptr<FatWriter> out;
  DosStatus status = LocateOnImage(impl.imagePath, where);
  if (status == DosStatus::Ok && where.disk != disk) ThrowCritical(kErrDiskNotReady);
  if (status == DosStatus::Ok) status = ReplaceImageFile(where, bytes.size(), out);
  if (status == DosStatus::Ok) status = out->Write(bytes.data(), bytes.size());
  if (status != DosStatus::Ok) ThrowStatement(status);
  std::uint16_t time = 0, date = 0;
  DosTimeNow(time, date);
  out->Commit(time, date);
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
  if (impl_->image != nullptr) return WriteOnImage(bytes);
  DosStatus status = impl_->file.Write(bytes.data(), bytes.size());
  if (status != DosStatus::Ok) ThrowStatement(status);
}

void TextFile::WriteLine(const std::string& line) {
  Write(line + "\r\n");
}

std::string TextFile::ReadLine() {
  if (!impl_->IsOpen() || impl_->mode != OpenMode::Input) {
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
  if (!impl_->IsOpen() || impl_->mode != OpenMode::Input) return true;
  impl_->CheckDisk();
  return !impl_->More();
}

void TextFile::Close() {
  if (impl_->image != nullptr) {
    if (impl_->mode == OpenMode::Replace) impl_->CheckDisk();
    return CloseOnImage();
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
  int error = 0;
  if (!impl_->file.fd.Close()) error = errno;
  if (error != 0 && impl_->mode != OpenMode::Input) ThrowStatement(StatusOfErrno(error));
}

void TextFile::Discard() {
  impl_->replacement.clear();
  impl_->imageIn.reset();
  impl_->imageOut.reset();
  impl_->image.reset();
  impl_->scratch.Remove();
  impl_->file.fd.Close();
}

}  // namespace corvane

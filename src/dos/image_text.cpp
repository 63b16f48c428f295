/*
 * Carries a text file on an image through one of three paths chosen by the open mode. Input reads
 * through a FatReader; Output and Append write through a FatWriter and commit after each write;
 * Replace gathers bytes in memory and touches the disk only in Close. Statuses from the lower
 * layer become thrown statement errors through Check.
 */
#include "dos/image_text.h"

#include "dos/drives.h"
#include "dos/image_files.h"

namespace corvane {

namespace {

constexpr char kCtrlZ = 0x1A;  // the end of a DOS text file

void Check(DosStatus status) {
  if (status != DosStatus::Ok) ThrowStatement(status);
}

void CommitNow(FatWriter& out) {
  std::uint16_t time = 0, date = 0;
  DosTimeNow(time, date);
  out.Commit(time, date);
}

char ByteAt(FatDisk& disk, const FatEntry& entry, std::uint32_t at) {
  FatReader reader(disk, entry);
  reader.Seek(at);
  char byte = 0;
  reader.Read(&byte, 1);
  return byte;
}

// What is appended starts a line of its own: a last line without its end gets one,
// and a Ctrl+Z that ends the file goes, as the lines after it would not be read.
void EndLastLine(FatDisk& disk, FatWriter& out) {
  std::uint64_t size = out.Size();
  if (size == 0) return;
  char last = ByteAt(disk, out.Entry(), static_cast<std::uint32_t>(size - 1));
  if (last == kCtrlZ) {
    // A file of "AB" and Ctrl+Z shrinks from 3 bytes to 2, and the B now last then gets a line
    // end, making 4.
    out.Truncate(--size);
    CommitNow(out);
    if (size == 0) return;
    last = ByteAt(disk, out.Entry(), static_cast<std::uint32_t>(size - 1));
  }
  if (last == '\n' || last == '\r') return;
  // Checked first so that the two bytes are never split by a full disk.
  if (out.Room() < 2) ThrowStatement(DosStatus::DiskFull);
  Check(out.Write("\r\n", 2));
  CommitNow(out);
}

}  // namespace

ImageText::ImageText(const std::string& path, OpenMode mode) : mode_(mode), path_(path) {
  ImageLocated where;
  Check(LocateOnImage(path, where));
  switch (mode) {
    case OpenMode::Input:
      Check(OpenImageFile(where, in_));
      break;
    case OpenMode::Replace:
      RequireWritable(*where.drive);
      // With 0 bytes this asks only whether a new name could get a directory entry; the old file
      // is not touched.
      Check(RoomBeside(where, 0));
      break;
    default:
      Check(CreateImageFile(
          where, mode == OpenMode::Output ? CreateMode::Truncate : CreateMode::Append, true, out_));
      if (mode == OpenMode::Append) EndLastLine(*where.disk, *out_);
  }
  drive_ = where.drive->spec.letter;
  disk_ = where.drive->disk;
  image_ = where.disk;
}

std::size_t ImageText::Read(char* into, std::size_t count) {
  return in_ != nullptr ? in_->Read(into, count) : 0;
}

std::uint64_t ImageText::Size() const {
  return in_ != nullptr ? in_->Size() : 0;
}

void ImageText::Write(const std::string& bytes) {
  if (mode_ == OpenMode::Replace) {
    ImageLocated where;
    Check(LocateOnImage(path_, where));
    // Counts what is already held: 1000 bytes plus 200 new ones need room for 1200. A failure
    // throws before the append, so the held bytes stay as they were.
    Check(RoomBeside(where, replacement_.size() + bytes.size()));
    replacement_ += bytes;
    return;
  }
  if (out_->Room() < bytes.size()) ThrowStatement(DosStatus::DiskFull);
  try {
    Check(out_->Write(bytes.data(), bytes.size()));
    CommitNow(*out_);
  } catch (const DosFailure&) {
    // The commit is inside the try as well, so its failure also undoes the write.
    out_->Rollback();  // all or nothing
    throw;
  }
}

void ImageText::Close() {
  // Taken out first, so the object counts as closed even if a step below throws, and a second
  // Close does nothing.
  std::shared_ptr<FatDisk> disk = std::move(image_);
  in_.reset();
  out_.reset();
  if (mode_ != OpenMode::Replace || disk == nullptr) return;
  std::string bytes = std::move(replacement_);
  ImageLocated where;
  Check(LocateOnImage(path_, where));
  // Compares disk objects, not disk numbers; holding the old one until here keeps its address from
  // being reused.
  if (where.disk != disk) ThrowCritical(kErrDiskNotReady, drive_);
  std::unique_ptr<FatWriter> out;
  Check(ReplaceImageFile(where, bytes.size(), out));
  Check(out->Write(bytes.data(), bytes.size()));
  CommitNow(*out);
}

// Clearing image_ makes a later Close return early, so a Replace file is never written. Output
// already committed stays on the disk.
void ImageText::Discard() {
  replacement_.clear();
  in_.reset();
  out_.reset();
  image_.reset();
}

}  // namespace corvane

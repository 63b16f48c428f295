#pragma once
// Files of image drives as the DOS services reach them: DOS paths resolved on the disk
// in the drive, files opened for reading, created or opened for writing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_state.h"
#include "dos/fat_dir.h"
#include "dos/fat_file.h"
#include "dos/writing.h"

namespace corvane {

// Where a named entry of an image is, or would be created.
struct ImageLocated {
  DosDrive* drive = nullptr;
  std::shared_ptr<FatDisk> disk;
  FatDir dir;                     // the directory that holds it
  std::optional<FatEntry> entry;  // none when there is no such entry
  std::string name;               // the DOS name asked for
};

// PathNotFound when the directory is missing or the path names no entry (a root, ".").
DosStatus LocateOnImage(const std::string& path, ImageLocated& out);

// Opens a located file for reading: AccessDenied for a directory.
DosStatus OpenImageFile(const ImageLocated& where, std::unique_ptr<FatReader>& out);

// Opens the located file for writing (Truncate: from empty, as a new file), creating it
// when it is not there; with visibleNow its entry is on the disk at once, otherwise at
// the writer's first Commit. AccessDenied for a directory, a read-only file or the file
// located at `notSameAs` (a copy onto its own source); a write-protected disk is a critical error.
DosStatus CreateImageFile(const ImageLocated& where, CreateMode mode, bool visibleNow,
                          std::unique_ptr<FatWriter>& out, const ImageLocated* notSameAs = nullptr);

// Opens the located file to be replaced by a complete copy of `bytes` bytes written beside
// it (see FatWriter): nothing of the old file changes before the writer's Commit. The
// checks of CreateImageFile, and DiskFull or DirectoryFull when the disk has no room for
// the copy beside what stays on it.
DosStatus ReplaceImageFile(const ImageLocated& where, std::uint64_t bytes,
                           std::unique_ptr<FatWriter>& out,
                           const ImageLocated* notSameAs = nullptr);
// Whether the disk has room for a copy of `bytes` bytes beside the located file.
DosStatus RoomBeside(const ImageLocated& where, std::uint64_t bytes);
// Whether a copy of `bytes` bytes would fit in the place of the located file, its
// clusters counted as free.
bool RoomInPlace(const ImageLocated& where, std::uint64_t bytes);

// The FAT time and date of the host's clock now.
void DosTimeNow(std::uint16_t& time, std::uint16_t& date);

}  // namespace corvane

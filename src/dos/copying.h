#pragma once
// What every kind of copy shares: opening the source, moving the bytes, dating the
// target.
#include <string>

#include "dos/dos.h"
#include "dos/host_io.h"
#include "dos/writing.h"

struct stat;

namespace corvane {

// Opens the source of a copy for reading: 0, or the DOS code (2, 3, 4 or 5) when it
// cannot be opened.
int OpenCopySource(const std::string& source, Fd& in, struct stat& info);

// Copies what is left of `in` (`size` bytes as the source's status tells) into out:
// Ok; DiskFull when not everything fitted; AccessDenied when a read or a write failed.
DosStatus CopyContents(int in, std::uint64_t size, FileWriter& out);

// Gives the target the source's modification time: false when the host refused.
bool DateLikeSource(const FileWriter& out, const struct stat& source);

// What a safe copy that failed answers: -1, unless the disk had no room; then
// kNoRoomBeside where it replaces no file or would fit in the file's place, and kNoRoom
// where it would not. `fitsInPlace` is asked only for a file replaced.
template <class FitsInPlace>
int SafeCopyFailure(DosStatus failure, bool replaces, FitsInPlace fitsInPlace) {
  if (failure != DosStatus::DiskFull && failure != DosStatus::DirectoryFull) return -1;
  return !replaces || fitsInPlace() ? kNoRoomBeside : kNoRoom;
}

}  // namespace corvane

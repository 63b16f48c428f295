#pragma once
// What every kind of copy shares: opening the source, moving the bytes, dating the
// target.
#include <string>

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

}  // namespace corvane

#pragma once
// Creating files and writing to them: write protection, read-only files, the room on
// a floppy (a write that does not fit stops short, as on a full disk).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dos/host_io.h"
#include "dos/resolve.h"

struct stat;

namespace corvane {

struct FileWriter {
  Fd fd;
  std::uint64_t size = 0;   // bytes in the file
  std::uint64_t limit = 0;  // what the file may grow to (the room on a floppy)
  // Writes what fits; DiskFull when not everything did.
  DosStatus Write(const char* data, std::size_t count);
};

// New: only a file made afresh, never one that is there (Exists).
enum class CreateMode { Truncate, Append, New };

// Opens the located file for writing, creating it under its upper-case 8.3 name when
// it is not there. AccessDenied for a folder, a read-only file, a special file, or the
// file `notSameAs` (a copy onto its own source). A write-protected drive raises the
// critical error.
DosStatus CreateLocated(const Located& where, CreateMode mode, FileWriter& out,
                        const struct stat* notSameAs = nullptr);

// Removes the file that the program made a moment ago in the folder, and tells its
// listing; never throws (a listing that cannot be told is read again).
void RemoveMadeFile(const HostFolder& folder, const std::string& hostName) noexcept;

}  // namespace corvane

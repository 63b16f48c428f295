#pragma once
// DOS paths onto host folders: the drive prefix, the current directory, "." and "..",
// names looked up without regard to case (aliases included). Every step opens one
// visible folder of the drive, never through a link, so nothing outside the drive's
// folder can be reached and ".." stops at the drive's root.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_state.h"
#include "dos/host_io.h"

struct stat;

namespace corvane {

struct DosPath {
  DosDrive* drive = nullptr;
  std::vector<std::string> parts;  // upper-case DOS names below the root
  bool named = false;              // the path ends in a name (not "\", "." or "..")
};

// PathNotFound for an invalid drive or an empty path. Throws nothing.
DosStatus ParseDosPath(const std::string& path, DosPath& out);

// Opens the folder named by the first `count` parts. PathNotFound when one is missing.
DosStatus OpenFolder(DosDrive& drive, const std::vector<std::string>& parts, std::size_t count,
                     FolderFd& out);

// The folders on the way to the one OpenFolder opened last for the first `count` parts,
// from the root, each with the listing that showed the next part: none when the drive
// does not hold them all open.
std::optional<std::vector<WayFolder>> FoldersOnTheWay(const DosDrive& drive, std::size_t count);

// Lets go of the folders the drive holds open for the paths resolved last (the disk in
// it changed).
void ForgetChain(DosDrive& drive);

// Where a named entry is, or would be created.
struct Located {
  DosDrive* drive = nullptr;
  std::vector<std::string> folderParts;  // the folder that holds it
  FolderFd folder;                       // nullptr when found by its way from the root
  std::string way;                       // then: the folder's host path below the root
  std::shared_ptr<const Listing> listing;
  std::optional<DirEntry> entry;  // none when there is no such entry
  std::string name;               // the DOS name asked for
  bool InRoot() const { return folderParts.empty(); }
};

// PathNotFound when the folder is missing or the path names no entry (a root, ".").
// A floppy without a disk raises the critical error.
DosStatus Locate(const std::string& path, Located& out);

// The status of the visible regular file that path names, found without the folder
// listings when every name in the path is a valid 8.3 name that the host folders hold
// under exactly that upper-case spelling: such a name is always the DOS name of that
// entry, whatever else its folder holds, so the host can resolve the whole path at once,
// afresh, beneath the drive's root and through no link. false when that finds no
// readable regular file; the caller then resolves the path the long way.
bool QuickFileStatus(const DosPath& path, struct stat& st);

// Locates a named entry through the folders the drive holds open and their kept
// listings alone, asking the host nothing (in a large folder, a lookup of a missing
// name goes through all of it): false when the path leaves the folders last resolved
// or a listing on the way is no longer current.
bool LocateKept(const DosPath& parsed, Located& out);

// Locates a file to be read: through the kept listings from the drive's root where they
// lead to it, without opening its folder (a copy from many folders in turn opens none of
// them), else as Locate does.
DosStatus LocateForReading(const std::string& path, Located& out);

// Opens a located regular file for reading.
DosStatus OpenLocatedFile(const Located& where, Fd& out, struct stat* info = nullptr);

// The host name to create for a DOS name that is not there yet: the name upper-cased;
// BadName when it is not a valid 8.3 name.
DosStatus NewHostName(const Located& where, std::string& hostName);

}  // namespace corvane

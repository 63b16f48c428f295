#pragma once
// Scratch files of a host folder: a file written beside a target and put in its place
// in one step once complete. It has no name while it is written (O_TMPFILE) where the
// host allows; elsewhere it has a hidden name made afresh, noted in the run's journal
// before it exists and removed after a failure, or by the next start after a kill.
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/resolve.h"
#include "dos/writing.h"

struct stat;

namespace corvane {

// What a scratch file is beyond its descriptor: its folder and, when it has one, its
// name. One that was not put in place is removed when it goes.
class Scratch {
 public:
  Scratch() = default;
  ~Scratch() { Remove(); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  FolderFd folder;
  std::string name;        // its host name; "" while it has none
  std::uint64_t note = 0;  // its note in the journal, 0 for none

  void Remove();  // never throws
};

// Whether a file without a name can be given one, which only /proc does without
// privileges; asked of the host once.
bool ProcLinks();

// Opens a scratch file beside the located target, with a writer limited to the room the
// disk has for it. DiskFull or DirectoryFull when the disk has no room for `bytes` bytes
// (0: the size is not known yet) beside what stays on it, or for the directory entry
// that the scratch file or the new file needs. A write-protected drive raises the
// critical error.
DosStatus OpenScratch(const Located& where, std::uint64_t bytes, FileWriter& file,
                      Scratch& scratch);

// Whether the located target may be replaced: Ok (with `exists` telling whether there
// is a file to replace, and its status in `st`), AccessDenied for a folder, a read-only
// or special file, or the file notSameAs.
DosStatus ReplaceableTarget(const Located& where, bool& exists, struct stat& st,
                            const struct stat* notSameAs = nullptr);

// Whether `bytes` bytes would fit in the place of the existing target (status `old`).
bool FitsInPlace(const Located& where, std::uint64_t bytes, const struct stat& old);

// Puts the complete scratch file in the place of the located target, with the
// permission bits of the file it replaces. The writer stays open; the caller closes it.
DosStatus PutInPlace(const Located& where, FileWriter& file, Scratch& scratch,
                     const struct stat* notSameAs = nullptr);

// ---- The journal ---------------------------------------------------------------------

// Notes the host file `name` of the open folder dirFd before it is made; 0 when the
// run keeps no journal.
std::uint64_t NoteScratch(int dirFd, const std::string& name);
void DropScratchNote(std::uint64_t note);  // never throws
// A hidden host name that no file has had: the name of a named scratch file.
std::string FreshScratchName();
bool IsScratchName(std::string_view hostName);

}  // namespace corvane

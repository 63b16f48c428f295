// Copying one file of the restore list back to the path it was backed up from.
#include <cctype>
#include <cstdint>
#include <string>

#include "backup/backup.h"
#include "restore/restore.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/msgbox.h"

namespace corvane {

namespace {

// A name that stays inside its directory: no path, no drive, no parent.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos &&
         name.find("..") == std::string::npos && name != ".";
}

void Skip(const std::string& target, const std::string& why) {
  OkBox({"Unable to restore", target, why, ""}, S.MouseFlag);
}

// Where a path's root ends: the backslash after "C:", or a leading backslash.
std::size_t RootLength(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return 3;
  if (!path.empty() && path[0] == '\\') return 1;
  return 0;
}

// One step on one drive, under the disk-not-ready recovery: its box names the drive
// that failed (the step's own, unless the failure names another).
template <class Step>
auto OnDrive(char drive, Step&& step) -> decltype(step()) {
  return Guarded([&] {
    S.TargetDrive.assign(1, drive);
    try {
      return step();
    } catch (const CriticalError& failure) {
      if (failure.drive != 0) S.TargetDrive.assign(1, failure.drive);
      throw;
    }
  });
}

// Creates the missing directories of the target from the top down; false (after
// telling the user) when one cannot be made.
bool MakeDirectoryChain(const std::string& target) {
  const char drive = DriveLetterOf(target);
  // Mostly the directory is there: one test then, however deep it is.
  const std::size_t last = target.rfind('\\');
  if (last != std::string::npos && last >= RootLength(target) &&
      OnDrive(drive, [&] { return DirExists(target.substr(0, last)); })) {
    return true;
  }
  for (std::size_t at = target.find('\\', RootLength(target)); at != std::string::npos;
       at = target.find('\\', at + 1)) {
    const std::string prefix = target.substr(0, at);
    const bool made = OnDrive(drive, [&] {
      try {
        if (!DirExists(prefix)) MkDir(prefix);
        return true;
      } catch (const FileError&) {
        return false;
      }
    });
    if (!made) {
      OkBox({"Unable to create subdirectory", prefix, "The file was not restored.", ""},
            S.MouseFlag);
      return false;
    }
  }
  return true;
}

// The list's disk in the source drive, asked for while another one is there: a disk of
// the same set may hold a copy of the same stored name, of another file. False when the
// user gives the file up.
bool ListDiskIn() {
  // A disk-not-ready box while the catalogue is read again names the source's drive.
  S.TargetDrive.assign(1, DriveLetterOf(S.RestoreSource));
  while (!ListDiskInDrive()) {
    int result = 0;
    OkCancelBox(
        {"This is not the disk the list was read from.", "Insert the disk and press ENTER.", ""},
        S.MouseFlag, result);
    if (result != 0) return false;
  }
  return true;
}

enum class Copied { Done, NotNew, DiskChanged };
constexpr int kDiskChanged = -100;

// Copies the stored copy over the target, keeping the old file until the new one is
// complete; where the disk has room for only one of them, the user says whether to
// copy in place. Every failure is told. A target that was not found (`exists` false) is
// never replaced: NotNew, with nothing changed, when the copy finds a file there after
// all, as when its folder could not be read for the search. DiskChanged, with nothing
// changed, when a box since the list's disk was last known in the drive let the user
// change the source's disk.
Copied CopyBack(const std::string& source, const std::string& target, bool exists) {
  const char drive = DriveLetterOf(target);
  const std::uint64_t changes = S.ListDiskChanges;
  // A retry after a disk-not-ready box never copies from a disk put in at that box.
  auto sameDisk = [&](auto&& copy) {
    return OnDrive(drive, [&] { return SourceDiskChanges() != changes ? kDiskChanged : copy(); });
  };
  int code = sameDisk([&] { return SafeCopyFile(source, target, exists); });
  if (code == kDiskChanged) return Copied::DiskChanged;
  if (code == kNotNew) return Copied::NotNew;
  if (code == kNoRoomBeside && !exists) code = kNoRoom;  // no old copy to make room
  if (code == kNoRoomBeside) {
    if (!YesNoBox("Not enough room to keep the old copy while restoring.\n" + target +
                      "\nReplace it in place?",
                  S.MouseFlag)) {
      return Copied::Done;
    }
    // The user may have changed the disk at the question.
    if (SourceDiskChanges() != changes) return Copied::DiskChanged;
    code = sameDisk([&] { return CopyFile(source, target); });
    if (code == kDiskChanged) return Copied::DiskChanged;
  }
  if (code == 0) return Copied::Done;
  Skip(target, code == kNoRoom          ? "There is not enough room on the disk for it."
               : code == 2 || code == 3 ? "Its copy is not on the backup disk."
               : code > 0               ? "Its copy on the backup disk cannot be read."
                                        : "It could not be written.");
  return Copied::Done;
}

std::int32_t DayOf(char drive, const std::string& path, int& month, int& day, int& year) {
  OnDrive(drive, [&] { FileDate(path, month, day, year); });
  return DaySerial(month, day, year);
}

// Whether the restore may go on over the target: it is not there (`exists` false), it
// is not newer than the stored copy (by a date that could be read), or the user says to
// replace it.
bool MayReplace(const std::string& source, const std::string& target, const std::string& name,
                bool& exists) {
  const char drive = DriveLetterOf(target);
  exists = OnDrive(drive, [&] { return FindFirst(target, 0); }) == 0;
  if (!exists) return true;
  int month = 0, day = 0, year = 0;
  const std::int32_t existing = DayOf(drive, target, month, day, year);
  // A target whose date cannot be read may well be newer: the user decides, as for a
  // stored copy without a date.
  const bool dated = month != -1;
  if (dated && existing <= DayOf(DriveLetterOf(source), source, month, day, year)) return true;
  return YesNoBox("Existing " + name + " is newer than backup copy. Replace it anyway?",
                  S.MouseFlag) != 0;
}

void RestoreFrom(const std::string& source, const std::string& target, const std::string& name) {
  if (!ListDiskIn()) return;
  // A record whose copy is missing makes no directories.
  if (!OnDrive(DriveLetterOf(source), [&] { return FileExists(source); })) {
    return Skip(target, "Its copy is not on the backup disk.");
  }
  if (!MakeDirectoryChain(target)) return;
  // The search for the target and the copy are two steps: a file the search missed is
  // looked at again, and asked about when it is newer, before anything replaces it.
  // Every attempt begins on the list's disk, asked for again where a box since it was
  // last known in the drive (one while the target's folders were made, too) let the
  // user change it; the dates are then compared with the copy that will be restored.
  for (int looks = 0; looks < 2;) {
    if (!ListDiskIn()) return;
    bool exists = false;
    if (!MayReplace(source, target, name, exists)) return;
    const Copied copied = CopyBack(source, target, exists);
    if (copied == Copied::Done) return;
    if (copied == Copied::NotNew) ++looks;
  }
  Skip(target, "It could not be written.");
}

}  // namespace

char DriveLetterOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':')
    return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  std::string current = " ";
  CurrentDriveLetter(current);
  return current[0];
}

void RestoreOneFile(int n) {
  std::string target = S.RestoreList(n).OriginalPath;
  target.erase(target.find_last_not_of(' ') + 1);
  const std::size_t slash = target.rfind('\\');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string& stored = S.RestoreList(n).StoredName;

  if (target.size() >= 2 && target[1] == ':' && !DriveMounted(target[0]))
    return Skip(target, std::string("Drive ") + DriveLetterOf(target) + ": does not exist.");
  if (!PlainFileName(name)) return Skip(target, "Its path does not end in a file name.");
  if (!PlainFileName(stored)) return Skip(target, "Its stored name is not a file name.");

  // However the file ends (abandoned too), the restore's own steps name the backup's
  // drive again.
  struct SourceDriveAgain {
    ~SourceDriveAgain() { S.TargetDrive.assign(1, DriveLetterOf(S.RestoreSource)); }
  } again;
  ArmHandler(Handler::DiskNotReady);
  RestoreFrom(S.RestoreSource + stored, target, name);
  DisarmHandler();
}

}  // namespace corvane

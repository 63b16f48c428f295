// The copy passes: every file of the sorted list in turn, disk after disk.
#include <cmath>
#include <cstdint>
#include <string>

#include "backup/backup.h"
#include "backup/catalogue.h"
#include "backup/disk_watch.h"
#include "backup/scan.h"
#include "dos/dos.h"
#include "number_text.h"
#include "shell/handlers.h"
#include "shell/quiet_kill.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/input.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace corvane {
namespace {

constexpr const char* kOverflowDir = "\\CRVNTEMP";
constexpr int kFileRow = 16;
constexpr int kPercentRow = 19;
constexpr int kStatusWidth = 78;
constexpr int kTargetNotCreated = -1;  // as CopyFile reports it

enum class Outcome { DealtWith, Waiting, EndBackup };

// The disk-not-ready handler for one stretch of guarded operations.
struct DiskNotReadyStretch {
  DiskNotReadyStretch() { ArmHandler(Handler::DiskNotReady); }
  ~DiskNotReadyStretch() { DisarmHandler(); }
  DiskNotReadyStretch(const DiskNotReadyStretch&) = delete;
  DiskNotReadyStretch& operator=(const DiskNotReadyStretch&) = delete;
};

// What the passes keep between files: the two catalogues as last read, and what the
// status rows show.
struct Passes {
  Catalogue destination = CatalogueOf(S.Destination);
  Catalogue overflow = CatalogueOf(std::string(kOverflowDir) + "\\");
  // Row 16 is blank but for columns fileRowFrom..fileRowTo (none when from > to), and
  // row 19 shows shownPercent; what is on the screen already is not drawn again.
  int fileRowFrom = 1, fileRowTo = kStatusWidth;
  int shownPercent = -1;

  // Whether the destination directory was found or made on the disk of this count of
  // disk changes.
  bool dirChecked = false, dirReady = false;
  std::uint64_t dirChanges = 0;

  void DiskMayHaveChanged() {
    ForgetCatalogue(destination);
    ForgetCatalogue(overflow);
    dirChecked = false;
  }
};

// The disk-not-ready handler armed while a catalogue is read and the name chosen.
StoredNameChoice Choose(Passes& passes, Catalogue& catalogue, const std::string& path,
                        const std::string& name) {
  DiskNotReadyStretch armed;
  StoredNameChoice choice = ChooseStoredName(catalogue, path, name);
  if (catalogue.handlerRan) {  // the other catalogue may be on the changed disk too
    Catalogue& other = &catalogue == &passes.destination ? passes.overflow : passes.destination;
    ForgetCatalogue(other);
  }
  return choice;
}

void Hidden(auto&& draw) {
  HidePointer();
  draw();
  ShowPointer();
}

void WriteRow(int row, const std::string& text) {
  Hidden([&] {
    SetTextPosition(row, 1);
    CenterText(text);
  });
}

void BlankFileRow(Passes& passes) {
  if (passes.fileRowFrom > passes.fileRowTo) return;
  // Blanks are colour 0 from edge to edge: the cells are filled, not drawn as glyphs.
  Hidden([&] {
    FilledBox((passes.fileRowFrom - 1) * 8, (kFileRow - 1) * 16, passes.fileRowTo * 8 - 1,
              kFileRow * 16 - 1, 0);
    SetTextPosition(kFileRow, passes.fileRowTo + 1);
  });
  passes.fileRowFrom = kStatusWidth + 1;
  passes.fileRowTo = 0;
}

// "Copying " and the path, its end (the file name) kept when it is wider than the row.
void ShowCopying(Passes& passes, const std::string& path) {
  std::string text = "Copying " + path;
  if (static_cast<int>(text.size()) > kStatusWidth)
    text = "Copying ..." + path.substr(path.size() - (kStatusWidth - 11));
  BlankFileRow(passes);
  WriteRow(kFileRow, text);
  passes.fileRowFrom = 40 - static_cast<int>(text.size()) / 2;
  passes.fileRowTo = passes.fileRowFrom + static_cast<int>(text.size()) - 1;
}

std::string FileName(int k) {
  auto trimmed = [](const auto& field) {
    std::string text(field.begin(), field.end());
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  return trimmed(S.BackupList.NamePart[k]) + trimmed(S.BackupList.ExtPart[k]);
}

// Beeps and asks whether to go on after a failed copy; false to end the backup.
bool GoOnAfterFailure(int code, const std::string& path) {
  Beep();
  int result = 0;
  OkCancelBox({"Error" + NumberText(code) + " saving file", path, ""}, S.MouseFlag, result);
  return result == 0;
}

// A failure that only says the disk has no room for one more file or record.
bool NoRoom(const DosFailure& failure) {
  return failure.code == kErrDiskFull || failure.code == kErrTooManyFiles;
}

// Copies the file to the target: 0, the failure's code, or kNoRoomBeside for a new
// copy without room. A copy under a free name is made in place at once and removed
// again if it fails. An earlier copy is replaced only by a complete new one; only where
// the disk has no room for both is it copied over in place, and a copy in place that
// fails is removed, so that no fragment of it is ever restored.
int MakeCopy(const std::string& path, const std::string& target, bool replaces) {
  auto attempt = [&](auto&& copy) {
    try {
      return copy();
    } catch (const DosFailure& failure) {
      return failure.code;
    }
  };
  int code = replaces ? kNotNew : attempt([&] { return CopyToNewFile(path, target); });
  if (code != kNotNew) return code;
  code = attempt([&] { return SafeCopyFile(path, target); });
  if (code == kNoRoomBeside && replaces) {
    code = attempt([&] { return CopyFile(path, target); });
    if (code != 0) QuietKill(target);  // what is left of the earlier copy
  } else if (code != 0 && code != kNoRoomBeside && !replaces) {
    QuietKill(target);  // the name was free: whatever is there is of this copy
  }
  return code;
}

// Makes the copy and then records it (unless it is recorded already): a record always
// names a complete copy. A copy that fails, or whose record cannot be written, leaves
// nothing behind. A destination without room for a new copy or its record is full: the
// file waits for the next disk.
Outcome CopyAndRecord(Passes& passes, Catalogue& catalogue, const StoredNameChoice& choice,
                      bool replaces, bool recordAgain, const std::string& path) {
  // With every generated name taken the copy cannot be made, as when its target cannot
  // be created; nothing is recorded for it.
  if (choice.name.empty())
    return GoOnAfterFailure(kTargetNotCreated, path) ? Outcome::DealtWith : Outcome::EndBackup;
  ShowCopying(passes, path);
  const std::string target = catalogue.dir + choice.name;
  const bool toDestination = &catalogue == &passes.destination;
  auto wait = [] {
    S.LeftForNextDisk = true;
    return Outcome::Waiting;
  };
  int code = MakeCopy(path, target, replaces);
  if (code == kNoRoomBeside && toDestination) return wait();
  if (code == 0 && (!choice.recorded || recordAgain)) {
    try {
      AppendRecord(catalogue, path, choice.name);
    } catch (const DosFailure& failure) {
      // A copy whose record did reach the catalogue is kept: it is backed up.
      if (!RecordReached(catalogue, path, choice.name)) {
        if (!choice.recorded) QuietKill(target);
        if (NoRoom(failure) && toDestination) return wait();
        code = failure.code;
      }
    }
  }
  if (code != 0 && !GoOnAfterFailure(code, path)) return Outcome::EndBackup;
  return Outcome::DealtWith;
}

Outcome SaveToOverflow(Passes& passes, const std::string& path, const std::string& name) {
  int answer = YesNoCancelBox(name + " is too big for disk. Save to \\CRVNTEMP?", S.MouseFlag);
  if (answer == 1) return Outcome::EndBackup;
  if (answer == 0) return Outcome::DealtWith;
  try {
    if (!DirExists(kOverflowDir)) MkDir(kOverflowDir);
  } catch (const DosFailure& failure) {
    return GoOnAfterFailure(failure.code, path) ? Outcome::DealtWith : Outcome::EndBackup;
  }
  StoredNameChoice choice = Choose(passes, passes.overflow, path, name);
  // The overflow catalogue gets a record for every backup that saves the file there.
  return CopyAndRecord(passes, passes.overflow, choice, choice.recorded, true, path);
}

struct Space {
  double cluster = 0, capacity = 0, free = 0;
  bool valid = true;
};

// One guarded operation under the disk-not-ready handler; after its box the disk may
// be another one, so the catalogues are read again.
template <class Operation>
auto DiskStep(Passes& passes, Operation&& operation) -> decltype(operation()) {
  bool handlerRan = false;
  DiskNotReadyStretch armed;
  auto result = GuardedWatch(handlerRan, operation);
  if (handlerRan) passes.DiskMayHaveChanged();
  return result;
}

Space MeasureSpace(Passes& passes) {
  std::uint16_t freeClusters = 0, totalClusters = 0, bytesPerSector = 0, sectorsPerCluster = 0;
  DiskStep(passes, [&] {
    DiskFreeSpace(S.DestDrive, freeClusters, totalClusters, bytesPerSector, sectorsPerCluster);
    return 0;
  });
  Space space;
  space.cluster = double(bytesPerSector) * double(sectorsPerCluster);
  space.capacity = double(totalClusters) * space.cluster;
  space.free = double(freeClusters) * space.cluster;
  space.valid = sectorsPerCluster != 0xFFFF;
  return space;
}

// The size of the file of this name already in the destination, if there is one.
bool ExistingSize(Passes& passes, const std::string& name, double& size) {
  if (DiskStep(passes, [&] { return FindFirst(S.Destination + name, 0); }) != 0) return false;
  std::uint16_t low = 0, high = 0;
  FoundSize(low, high);
  size = double(low) + 65536.0 * double(high);
  return true;
}

// Whether the copy fits on the disk as it is now: its clusters in the free space (less
// what the earlier copy it replaces frees), and a directory entry for it and for the
// catalogue when they are new. replaces: there is an earlier copy under the name.
bool Fits(Passes& passes, const StoredNameChoice& choice, double size, const Space& space,
          bool& replaces) {
  double existing = 0;
  replaces = choice.recorded && ExistingSize(passes, choice.name, existing);
  if (!space.valid) return true;
  if (!(size + space.cluster <= space.free ||
        (replaces && size - existing + space.cluster <= space.free)))
    return false;
  const int entries = (replaces ? 0 : 1) + (passes.destination.exists ? 0 : 1);
  return entries == 0 || DiskStep(passes, [&] { return FreeEntries(S.Destination); }) >= entries;
}

// A destination below a disk's root is made on every disk that lacks it, as it was on
// the first; false when it cannot be made on the disk in the drive, whose files then
// wait for the next disk.
bool DestinationReady(Passes& passes) {
  if (S.Destination.size() <= 3) return true;  // a root: "A:\"
  if (passes.dirChecked && passes.dirChanges == DiskChanges(S.DestDrive)) return passes.dirReady;
  bool ready = DiskStep(passes, [] {
    if (DirExists(S.TargetDir)) return true;
    try {
      MkDir(S.TargetDir);
      return true;
    } catch (const FileError&) {
      return false;
    }
  });
  if (!ready) TellUnableToCreate();
  passes.dirChecked = true;
  passes.dirChanges = DiskChanges(S.DestDrive);
  passes.dirReady = ready;
  return ready;
}

Outcome CopyOneFile(Passes& passes, int k, const std::string& name) {
  const std::string path = EntryPath(S.BackupList.FileDir[k], name);
  int answer = -1;
  if (S.BackupList.Asked[k] == 0 && S.VerifyEach != 0)
    answer = YesNoCancelAllBox("Copy " + path, S.MouseFlag);
  S.BackupList.Asked[k] = -1;
  if (answer == 2) {
    S.VerifyEach = 0;
    answer = -1;
  }
  if (answer == 1) return Outcome::EndBackup;
  if (answer == 0) return Outcome::DealtWith;

  const double size = S.BackupList.FileSize[k];
  Space space = MeasureSpace(passes);
  if (space.valid && size + space.cluster > space.capacity)
    return SaveToOverflow(passes, path, name);
  if (DestinationReady(passes)) {
    // Named on the disk in the drive now, whatever disk was there before the question.
    StoredNameChoice choice = Choose(passes, passes.destination, path, name);
    bool replaces = false;
    if (Fits(passes, choice, size, space, replaces))
      return CopyAndRecord(passes, passes.destination, choice, replaces, false, path);
  }
  S.LeftForNextDisk = true;
  return Outcome::Waiting;
}

void CountDealtWith(Passes& passes, int k, int& dealtWith) {
  S.DoneBytes += S.BackupList.FileSize[k];
  ++dealtWith;
  if (S.TotalBytes > 0)
    S.PercentDone = static_cast<int>(std::floor(S.DoneBytes * 100 / S.TotalBytes));
  else  // only empty files: count them instead
    S.PercentDone = dealtWith * 100 / S.FileCount;
  if (S.PercentDone != passes.shownPercent)
    WriteRow(kPercentRow, NumberText(S.PercentDone) + "% finished.");
  passes.shownPercent = S.PercentDone;
  S.BackupList.FileSize[k] = -1;
}

}  // namespace

void CopyPasses() {
  ProgressLine("Backing up files.");
  Passes passes;
  int dealtWith = 0;
  for (;;) {
    S.LeftForNextDisk = false;
    passes.DiskMayHaveChanged();
    for (int k = 0; k < S.FileCount; ++k) {
      if (KeyPoll(PollKind::Busy) == kEsc) return;
      const std::string name = FileName(k);
      if (S.BackupList.FileSize[k] != -1) {
        Outcome outcome = CopyOneFile(passes, k, name);
        if (outcome == Outcome::EndBackup) return;
        if (outcome == Outcome::DealtWith) CountDealtWith(passes, k, dealtWith);
      }
      BlankFileRow(passes);
    }
    if (!S.LeftForNextDisk) return;
    Beep();
    int result = 0;
    OkCancelBox({"Insert new disk in " + S.DestDrive + ":.", ""}, S.MouseFlag, result);
    if (result != 0) return;
  }
}

}  // namespace corvane

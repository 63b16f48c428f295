// The backup's third stage: the file list, its totals and the room check.
#include <algorithm>
#include <cstdint>
#include <string>

#include "backup/backup.h"
#include "backup/scan.h"
#include "number_text.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/input.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace corvane {

namespace {

// A file whose date cannot be read (month -1) is listed whatever the save date, so
// that its copy fails where the user sees it instead of the file going unnoticed.
bool Selected(const std::string& name, int month, int day, int year) {
  if (month != -1 && DaySerial(month, day, year) < S.SaveSerial) return false;
  return !S.LockOutBak || !name.ends_with(".BAK");
}

enum class ListEnd { Complete, Full, Esc, Declined };

// Lists the selected files of every directory in table order.
ListEnd ListFiles() {
  int month = 0, day = 0, year = 0;
  for (int i = 1; i <= S.DirCount; ++i) {
    // A found name holds no backslash: each file's path is the directory's, then the name.
    const std::string directory = EntryPath(i, "");
    for (int found = FindFirst(EntryPath(i, S.FileMask), 0); found == 0; found = FindNext()) {
      if (KeyPoll(PollKind::Busy) == kEsc) return ListEnd::Esc;
      std::string name = FoundName();
      FileDate(directory + name, month, day, year);
      if (!Selected(name, month, day, year)) continue;
      std::uint16_t low = 0, high = 0;
      FoundSize(low, high);
      AppendBackupFile(name, i, low + 65536.0 * high);
      if (S.FileCount > S.MaxFiles) {
        if (!YesNoBox(
                "File limit of" + NumberText(S.MaxFiles + 1LL) + " reached. Save these files?",
                S.MouseFlag))
          return ListEnd::Declined;
        return ListEnd::Full;
      }
    }
  }
  return ListEnd::Complete;
}

// The list's room, once, for all the entries it may hold: it never moves as it fills,
// so it never takes more than the memory it was sized from, and the host hands out the
// pages only as entries are written. Where that much cannot even be reserved, it grows
// as files are found.
void ReserveBackupList(std::size_t entries) {
  BackupListArrays& list = S.BackupList;
  list = BackupListArrays{};
  try {
    list.NamePart.reserve(entries);
    list.ExtPart.reserve(entries);
    list.FileSize.reserve(entries);
    list.FileDir.reserve(entries);
    list.Asked.reserve(entries);
  } catch (const std::exception&) {  // std::bad_alloc, std::length_error
    list = BackupListArrays{};
  }
}

// Room on the drive of a destination directory; false when the user stops there.
bool EnoughRoom() {
  std::uint16_t freeClusters = 0, totalClusters = 0, bytesPerSector = 0, sectorsPerCluster = 0;
  ArmHandler(Handler::DiskNotReady);
  Guarded([&] {
    DiskFreeSpace(S.DestDrive, freeClusters, totalClusters, bytesPerSector, sectorsPerCluster);
  });
  DisarmHandler();
  double freeBytes = double(freeClusters) * (double(bytesPerSector) * sectorsPerCluster);
  if (freeBytes >= S.TotalBytes && sectorsPerCluster != 0xFFFF) return true;
  return YesNoBox("Insufficient room on destination drive to save all files. Continue?",
                  S.MouseFlag) != 0;
}

}  // namespace

void DiscardBackupLists() {
  S.BackupList = BackupListArrays{};
  S.FileCount = 0;
  S.TotalBytes = 0;
  S.DirTable = Table<std::string>{};
  S.DirCount = 0;
}

void AppendBackupFile(const std::string& name, int dirEntry, double size) {
  BackupListArrays& list = S.BackupList;
  std::array<char, 8> namePart;
  std::array<char, 4> extPart;
  namePart.fill(' ');
  extPart.fill(' ');
  // Split by position, not at the dot: CONFIG.SYS is CONFIG.S and YS.
  for (std::size_t i = 0; i < name.size() && i < 12; ++i)
    (i < 8 ? namePart[i] : extPart[i - 8]) = name[i];
  list.NamePart.push_back(namePart);
  list.ExtPart.push_back(extPart);
  list.FileSize.push_back(size);
  list.FileDir.push_back(static_cast<std::int16_t>(dirEntry));
  list.Asked.push_back(0);
  ++S.FileCount;
}

StageResult SearchFiles() {
  long long maxFiles = MaxFilesFor(M.memoryKB);
  if (maxFiles < 0) {
    OkBox({"Error!", "Not enough free memory for a list of files.", ""}, S.MouseFlag);
    DiscardBackupLists();
    return StageResult::EndBackup;
  }
  S.MaxFiles = static_cast<int>(maxFiles);
  ProgressLine("Searching for files (Maximum" + NumberText(S.MaxFiles) + ").");
  ReserveBackupList(static_cast<std::size_t>(S.MaxFiles) + 1);
  S.FileCount = 0;
  S.DoneBytes = 0;
  S.PercentDone = 0;

  ListEnd end = ListFiles();
  if (end == ListEnd::Esc || end == ListEnd::Declined) {
    DiscardBackupLists();
    return StageResult::EndBackup;
  }

  HidePointer();
  S.TotalBytes = 0;
  for (double size : S.BackupList.FileSize) S.TotalBytes += size;
  SetTextPosition(M.screen.textRow, 16);
  WriteText(TotalsText(S.FileCount, S.TotalBytes), true);
  ShowPointer();

  if (S.FileCount == 0) {
    OkBox({"No files were found that", "met the search parameters.", ""}, S.MouseFlag);
    DiscardBackupLists();
    return StageResult::EndBackup;
  }
  // A drive root gets no room check: its disks are changed as they fill.
  if (S.Destination.size() > 4 && !EnoughRoom()) {
    DiscardBackupLists();
    return StageResult::EndBackup;
  }
  return StageResult::Continue;
}

}  // namespace corvane

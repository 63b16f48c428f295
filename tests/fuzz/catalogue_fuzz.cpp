// FILELIST.CRV: loaded by the restore (and restored from with Restore All), and read,
// looked up and appended to by the backup. Both must read the same records, and a
// record the backup appends must be found by the next backup and the next restore,
// with every earlier record as it was.
#include <optional>

#include "backup/catalogue.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "restore/restore.h"
#include "state.h"
#include "ui/input.h"

namespace corvane::fuzz {

namespace {

constexpr const char* kNewPath = "C:\\FUZZ\\NEW.TXT";
constexpr std::size_t kLookUps = 8;

std::vector<std::string> BackupLines() {
  Catalogue catalogue = CatalogueOf("A:\\");
  ReadCatalogue(catalogue);
  return catalogue.lines;
}

void CheckRestoreReadsBackupRecords(const std::vector<std::string>& lines) {
  const auto& list = S.RestoreList.Rows();
  Require(list.size() == lines.size() / 2, "the restore and the backup count other records");
  for (std::size_t i = 0; i < list.size(); ++i) {
    Require(list[i].OriginalPath == lines[2 * i], "the restore reads another path");
    Require(list[i].StoredName == InputItem(lines[2 * i + 1]), "the restore reads another name");
  }
}

bool CutCatalogueBoxShown() {
  for (int row = 1; row <= 30; ++row)
    if (testing::RowText(row).find("could not be read to its end") != std::string::npos)
      return true;
  return false;
}

void RestoreAll(FuzzMachine& machine) {
  S.RestoreSource = "A:\\";
  S.TargetDrive = "A";
  // A catalogue read only in part says so in a box first; then Restore All in the list.
  machine.host.Then([&machine] {
    if (CutCatalogueBoxShown()) machine.host.Key(kEnter);
    machine.host.Key(AltKey('A'));
  });
  Require(LoadCatalog(), "an existing catalogue was not loaded");
  CheckRestoreReadsBackupRecords(BackupLines());
  if (S.RestoreList.Size() == 0) return;
  try {
    RunRestoreList();
  } catch (const HostEnd& end) {
    Require(WaitingForInput(end), "Restore All ended the program: " + end.message);
  }
}

// The first record of a path names its copy, as the restore pairs the lines.
std::optional<std::string> Recorded(const std::vector<std::string>& lines,
                                    const std::string& path) {
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
    if (lines[i] == path) return lines[i + 1];
  return std::nullopt;
}

void LookUpAndAppend() {
  const std::vector<std::string> before = BackupLines();
  Catalogue catalogue = CatalogueOf("A:\\");
  for (std::size_t i = 0; i + 1 < before.size() && i < 2 * kLookUps; i += 2) {
    StoredNameChoice choice = ChooseStoredName(catalogue, before[i], "OWN.TXT");
    Require(choice.recorded && choice.name == *Recorded(before, before[i]),
            "a recorded path is not found with its first record");
  }
  StoredNameChoice choice = ChooseStoredName(catalogue, kNewPath, "NEW.TXT");
  std::optional<std::string> earlier = Recorded(before, kNewPath);
  Require(choice.recorded == earlier.has_value() && (!earlier || choice.name == *earlier),
          "the new path's lookup is wrong");
  if (choice.name.empty()) return;
  try {
    AppendRecord(catalogue, kNewPath, choice.name);
  } catch (const DosFailure&) {
    return;  // a full disk, say: the backup asks for the next one
  }
  const std::vector<std::string> after = BackupLines();
  Require(
      after.size() >= before.size() + 2 && std::equal(before.begin(), before.end(), after.begin()),
      "appending a record changed the records before it");
  Require(Recorded(after, kNewPath) == (earlier ? *earlier : choice.name),
          "the appended record is not found");
  S.RestoreSource = "A:\\";
  Require(LoadCatalog(), "the catalogue is lost after an append");
  CheckRestoreReadsBackupRecords(after);
}

}  // namespace

int FuzzCatalogue(const std::uint8_t* data, std::size_t size) {
  FuzzMachine machine;
  machine.AddHostileEntries();
  machine.Write("a/DISK01/FILELIST.CRV", Bytes(data, size));
  // Copies a record may name, a target that exists, and a file that takes the new
  // path's own name so that a generated one is made.
  machine.Write("a/DISK01/F0000001.CVN", "stored one\r\n");
  machine.Write("a/DISK01/AUTOEXEC.BAT", "stored two\r\n");
  machine.Write("a/DISK01/NEW.TXT", "taken\r\n");
  machine.Write("c/AUTOEXEC.BAT", "old\r\n");
  RestoreAll(machine);
  LookUpAndAppend();
  machine.CheckConfinement();
  return 0;
}

}  // namespace corvane::fuzz

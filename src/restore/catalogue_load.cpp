// Reading a backup disk's catalogue into the restore list.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "number_text.h"
#include "restore/restore.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/input.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace corvane {

namespace {

// The catalogue, one guarded statement at a time: a drive that is not ready gets the
// disk-not-ready box, whose Ok runs the failed statement again.
class GuardedCatalogue {
 public:
  explicit GuardedCatalogue(const std::string& path) {
    Guarded([&] { file_.emplace(path, OpenMode::Input); });
  }
  bool Eof() {
    return Guarded([&] { return file_->Eof(); });
  }
  std::string ReadLine() {
    return Guarded([&] { return file_->ReadLine(); });
  }
  void Close() {
    Guarded([&] { file_->Close(); });
  }
  bool ReadWhole() const { return file_->ReadWhole(); }

 private:
  std::optional<TextFile> file_;
};

bool CatalogueFound(const std::string& path) {
  ArmHandler(Handler::DiskNotReady);
  const bool found = Guarded([&] { return FileExists(path); }) != 0;
  DisarmHandler();
  return found;
}

// Complete records only: a path line with no stored-name line after it is left out.
// `whole`: the reading came to the file's end (no Ctrl+Z stopped it before).
int CountRecords(const std::string& path, bool& whole) {
  GuardedCatalogue catalogue(path);
  int count = 0;
  while (!catalogue.Eof()) {
    catalogue.ReadLine();
    if (catalogue.Eof()) break;
    catalogue.ReadLine();
    ++count;
  }
  whole = catalogue.ReadWhole();
  catalogue.Close();
  return count;
}

std::vector<CatalogueRecord> ReadRecords(const std::string& path, int count) {
  std::vector<CatalogueRecord> records;
  records.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  GuardedCatalogue catalogue(path);
  // The file may have lost records since they were counted.
  while (static_cast<int>(records.size()) < count && !catalogue.Eof()) {
    CatalogueRecord record;
    record.OriginalPath = catalogue.ReadLine();
    if (catalogue.Eof()) break;
    record.StoredName = InputItem(catalogue.ReadLine());
    records.push_back(std::move(record));
  }
  catalogue.Close();
  return records;
}

}  // namespace

std::uint64_t SourceDiskChanges() {
  return DiskChanges(std::string(1, DriveLetterOf(S.RestoreSource)));
}

std::string InputItem(const std::string& line) {
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  if (line[start] == '"') {
    std::size_t close = line.find('"', start + 1);
    return line.substr(start + 1,
                       close == std::string::npos ? std::string::npos : close - start - 1);
  }
  return line.substr(start, line.find(',', start) - start);
}

bool ListDiskInDrive() {
  const std::uint64_t changes = SourceDiskChanges();
  if (changes == S.ListDiskChanges) return true;
  const std::string path = S.RestoreSource + kCatalogueName;
  if (Guarded([&] { return FileExists(path); }) == 0) return false;
  bool whole = true;
  const int count = CountRecords(path, whole);
  const std::vector<CatalogueRecord> records = ReadRecords(path, count);
  // A list read whole must be read whole and alike; one read short, up to a fault, is of
  // the disk whose catalogue begins with its records.
  const bool same =
      S.ListWhole ? whole && records == S.ListRecords
                  : records.size() >= S.ListRecords.size() &&
                        std::equal(S.ListRecords.begin(), S.ListRecords.end(), records.begin());
  if (!same) return false;
  // Only a disk that stayed in the drive through the reading is the list's.
  if (SourceDiskChanges() != changes) return false;
  S.ListDiskChanges = changes;
  return true;
}

bool LoadCatalog() {
  const std::string path = S.RestoreSource + kCatalogueName;
  for (;;) {
    if (S.MouseFlag) MouseHide();
    ClearScreen();
    if (S.MouseFlag) MouseShow();
    if (CatalogueFound(path)) break;
    int result = 0;
    OkCancelBox(
        {"This disk is not a Corvane backup disk.", "Insert correct disk and press ENTER.", ""},
        S.MouseFlag, result);
    if (result != 0) return false;
  }
  ArmHandler(Handler::DiskNotReady);
  bool whole = true;
  const std::uint64_t changes = SourceDiskChanges();
  const int count = CountRecords(path, whole);
  S.RestoreList.Rows() = ReadRecords(path, count);
  DisarmHandler();
  S.ListRecords = S.RestoreList.Rows();
  S.ListWhole = whole;
  // Counted from before the reading: a disk changed during it (at a disk-not-ready box)
  // has the first file restored read the catalogue again.
  S.ListDiskChanges = changes;
  if (!whole) {
    // What follows the fault is no record the restore can trust: it is not listed, and
    // the user knows that.
    OkBox(
        {"The catalogue " + path + " could not be read to its end.",
         "Only the" + NumberText(S.RestoreList.Size()) + " files before the fault are listed.", ""},
        S.MouseFlag);
  }
  if (S.MouseFlag) MouseHide();
  return true;
}

}  // namespace corvane

/*
 * Sets up the drives, catalogues and dated files that the restore's tests start from, and reads
 * back names, times and screen text. Files are placed by host path, while the list and its source
 * go straight into the shared state S, so a test can restore a record without loading a catalogue.
 */
#include "restore/restore_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "state.h"
#include "ui/screen.h"

namespace corvane::testing {

namespace fs = std::filesystem;

RestoreTest::RestoreTest() {
  MakeFolder("b");
  Mount({{'C', "c", false, false, 1440},
         {'A', "a", false, true, 1440},
         {'B', "b", false, true, 360}});
  // A floppy's root is its disk folder, so B:\BIG.DAT is b/DISK01/BIG.DAT, while C:\X.TXT is
  // simply c/X.TXT.
  MakeFolder("a/DISK01");
  MakeFolder("b/DISK01");
}

void RestoreTest::WriteCatalogue(const std::vector<std::string>& lines, int disk) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  // The single 0 suits disks 1 to 9: disk 2 gives a/DISK02/FILELIST.CRV.
  MakeFileWith("a/DISK0" + std::to_string(disk) + "/FILELIST.CRV", bytes);
}

void RestoreTest::WriteStored(const std::string& name, const std::string& bytes, std::time_t when) {
  MakeFileWith("a/DISK01/" + name, bytes);
  // The date comes last, since writing the file would reset it.
  SetTime("a/DISK01/" + name, when);
}

void RestoreTest::WriteOnC(const std::string& path, const std::string& bytes, std::time_t when) {
  MakeFileWith("c/" + path, bytes);
  SetTime("c/" + path, when);
}

void RestoreTest::SetTime(const std::string& relative, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ::utimensat(AT_FDCWD, Host(relative).c_str(), times, 0);
}

std::time_t RestoreTest::TimeOf(const std::string& relative) const {
  // Zeroed so that a file that is not there reads as time 0.
  struct stat st {};
  ::stat(Host(relative).c_str(), &st);
  return st.st_mtime;
}

void RestoreTest::UseList(const std::vector<CatalogueRecord>& records) {
  S.RestoreSource = "A:\\";
  S.TargetDrive = "A";
  S.RestoreList.Rows() = records;
  // As LoadCatalog leaves it: the list is of the disk in the drive.
  S.ListRecords = records;
  // Taken at this moment, so put the disk in before calling UseList.
  S.ListDiskChanges = DiskChanges("A");
  S.ListWhole = true;
}

std::vector<std::string> RestoreTest::Names(const std::string& relative) const {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list instead of an exception.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(Host(relative), ignored))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified, and the tests compare whole vectors.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= kTextRows; ++row) text += RowText(row) + "\n";
  return text;
}

}  // namespace corvane::testing

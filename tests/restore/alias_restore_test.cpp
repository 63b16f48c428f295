// Files the DOS view shows under aliases are backed up and restored to themselves,
// whatever other files come and go between the backup and the restore.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "dos/names.h"
#include "support/headless.h"
#include "support/local_time.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

const std::time_t kMade = LocalTime(1996, 5, 20, 10);

void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
  const timespec times[2] = {{kMade, 0}, {kMade, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// The host names of a folder with their contents.
std::map<std::string, std::string> Folder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename()] = ReadText(entry.path());
  return files;
}

class AliasRestoreTest : public ::testing::Test {
 protected:
  AliasRestoreTest() { fs::create_directories(Data()); }
  fs::path Data() const { return dir / "C" / "DATA"; }

  // Backs up C:\DATA onto disk 1 of A:.
  void BackUp() {
    std::string script = "key Alt+B\n";
    for (int i = 0; i < 3; ++i) script += "key Backspace\n";
    script += "type C:\\DATA\nkey Tab\nkey Tab\n";
    for (int i = 0; i < 10; ++i) script += "key Backspace\n";
    script += "type 01-01-1980\nkey F6\nkey Enter\nkey Esc\n";
    HeadlessRun run = RunHeadless(dir, script);
    ASSERT_EQ(run.status, 0) << run.message;
    ASSERT_TRUE(fs::exists(dir / "A" / "DISK01" / "FILELIST.CRV"));
  }
  // Restores every file of disk 1 of A:.
  void RestoreAll() {
    HeadlessRun run = RunHeadless(dir, "key Alt+R\nkey Enter\nkey Alt+A\nkey Esc\n");
    ASSERT_EQ(run.status, 0) << run.message;
  }
  std::string Catalogue() const { return ReadText(dir / "A" / "DISK01" / "FILELIST.CRV"); }

  TempFolder dir;
};

TEST_F(AliasRestoreTest, AFileMadeAfterTheBackupIsNotOverwrittenByTheRestore) {
  Write(Data() / "report-final.txt", "final");
  BackUp();
  EXPECT_NE(Catalogue().find("C:\\DATA\\" + AliasOf("report-final.txt")), std::string::npos)
      << Catalogue();
  Write(Data() / "report-draft.txt", "draft");
  Write(Data() / "report-final.txt", "changed");
  RestoreAll();
  EXPECT_EQ(Folder(Data()), (std::map<std::string, std::string>{{"report-draft.txt", "draft"},
                                                                {"report-final.txt", "final"}}));
}

// Three names that clash once upper-cased; one of them goes between the backup and the
// restore. Each file that is still there gets its own bytes back, the one that went
// comes back (under the name its record gives), and no file gets another one's bytes.
TEST_F(AliasRestoreTest, NamesThatClashByCaseEachGetTheirOwnCopyBack) {
  const std::vector<std::string> names = {"CASE.TXT", "Case.Txt", "case.txt"};
  for (const std::string& removed : names) {
    SCOPED_TRACE(removed);
    fs::remove_all(dir / "A");
    fs::remove_all(Data());
    fs::create_directories(Data());
    for (const std::string& name : names) Write(Data() / name, "bytes of " + name);
    BackUp();
    fs::remove(Data() / removed);
    for (const std::string& name : names)
      if (name != removed) Write(Data() / name, "changed");
    RestoreAll();
    std::map<std::string, std::string> expected;
    for (const std::string& name : names) {
      // A name shown under its alias comes back under the alias when it is gone.
      std::string restoredAs = name == removed && name != "CASE.TXT" ? AliasOf(name) : name;
      expected[restoredAs] = "bytes of " + name;
    }
    EXPECT_EQ(Folder(Data()), expected);
  }
}

// An alias keeps reaching its file after the clashing name has gone and the file is
// shown under its plain name.
TEST_F(AliasRestoreTest, AnAliasStillReachesAFileNowShownUnderItsPlainName) {
  Write(Data() / "Notes.txt", "notes");
  Write(Data() / "notes.txt", "mine");
  BackUp();
  fs::remove(Data() / "Notes.txt");
  Write(Data() / "notes.txt", "changed");
  RestoreAll();
  EXPECT_EQ(Folder(Data()), (std::map<std::string, std::string>{{AliasOf("Notes.txt"), "notes"},
                                                                {"notes.txt", "mine"}}));
}

// Two runs over the same folder name its files alike.
TEST_F(AliasRestoreTest, AliasesAreTheSameOnEveryRun) {
  Write(Data() / "a long name.txt", "a");
  Write(Data() / "another long name.txt", "b");
  BackUp();
  const std::string first = Catalogue();
  fs::remove_all(dir / "A");
  Write(Data() / "one more long name.txt", "c");
  fs::remove(Data() / "a long name.txt");
  Write(Data() / "a long name.txt", "a");
  BackUp();
  const std::string second = Catalogue();
  for (const char* name : {"a long name.txt", "another long name.txt"}) {
    const std::string path = "C:\\DATA\\" + AliasOf(name);
    EXPECT_NE(first.find(path), std::string::npos) << first;
    EXPECT_NE(second.find(path), std::string::npos) << second;
  }
}

}  // namespace
}  // namespace corvane::testing

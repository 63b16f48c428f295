/*
 * Drives the file search over files on disk and checks which ones are listed and what is shown or
 * asked. BuildDirTable fills the directory table, then SearchFiles goes through it and fills
 * S.BackupList, S.FileCount and S.TotalBytes. Some tests call SearchFiles again on the same table
 * with changed fields of S, which works because a search starts its list afresh. The limit tests
 * set M.memoryKB before searching, as the size of the list is derived from it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "backup/backup.h"
#include "backup/backup_fixture.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::BackupFixture;
using ::testing::HasSubstr;
using testing::RowText;
using testing::ScreenText;
using ::testing::UnorderedElementsAreArray;

std::vector<std::string> Listed() {
  std::vector<std::string> names;
  for (int k = 0; k < S.FileCount; ++k) {
    std::string name(S.BackupList.NamePart[k].data(), 8);
    std::string ext(S.BackupList.ExtPart[k].data(), 4);
    // Both parts are padded with spaces. For a part that is all spaces find_last_not_of gives
    // npos, and npos + 1 wraps to 0, so nothing is added.
    names.push_back(name.substr(0, name.find_last_not_of(' ') + 1) +
                    ext.substr(0, ext.find_last_not_of(' ') + 1));
  }
  return names;
}

struct SearchTest : ::testing::Test, BackupFixture {
  // Runs both stages over C:\ with the save date 1-15-1997.
  StageResult Search(const std::string& destination = "A:\\") {
    Parameters("C:\\", destination);
    S.SaveSerial = DaySerial(1, 15, 1997);
    // A walk that does not end in Continue is returned as it is, so SearchFiles does not run on an
    // unfinished table.
    StageResult walk = BuildDirTable();
    return walk == StageResult::Continue ? SearchFiles() : walk;
  }
};

TEST_F(SearchTest, SelectionByDateBakAndAttributes) {
  File("SAME.TXT", 10, 1997, 1, 15);
  File("LATER.TXT", 10, 1997, 3, 2);
  File("BEFORE.TXT", 10, 1997, 1, 14);
  File("OLD.BAK");
  File("SUB/BAK.TXT");
  File("SUB/README.BK");
  File(".HIDDEN");
  File("LOCKED.TXT");
  // A read-only file is still listed, while the name with a leading dot is left out.
  chmod((c / "LOCKED.TXT").c_str(), 0444);
  ASSERT_EQ(Search(), StageResult::Continue);
  EXPECT_THAT(Listed(), UnorderedElementsAreArray(
                            {"SAME.TXT", "LATER.TXT", "LOCKED.TXT", "BAK.TXT", "README.BK"}));

  S.LockOutBak = 0;
  // BAK.TXT, README.BK and LOCKED.TXT have the default date of File, which passes the 1-15 limit
  // but not this one, so only LATER.TXT is left.
  S.SaveSerial = DaySerial(1, 16, 1997);  // one day after SAME.TXT
  ASSERT_EQ(SearchFiles(), StageResult::Continue);
  EXPECT_THAT(Listed(), UnorderedElementsAreArray({"LATER.TXT"}));
}

TEST_F(SearchTest, MaskNameSplitSizesAndDirectories) {
  File("CONFIG.SYS", 70000);
  File("READMEXX");
  File("DOS/AUTOEXEC.BAT", 3);
  File("DOS/NOTES.TXT", 5);
  File("NOTES.TXT", 7);
  ASSERT_EQ(Search(), StageResult::Continue);
  ASSERT_EQ(S.FileCount, 5);
  // The split falls after eight characters wherever the dot is: CONFIG.SYS becomes CONFIG.S and
  // YS, AUTOEXEC.BAT becomes AUTOEXEC and .BAT. The bar in the key marks that place.
  std::map<std::string, int> at;
  for (int k = 0; k < S.FileCount; ++k)
    at[std::string(S.BackupList.NamePart[k].data(), 8) + "|" +
       std::string(S.BackupList.ExtPart[k].data(), 4)] = k;
  // The keys are asserted first, because at[] would insert a missing one with index 0 and the
  // checks below would read the wrong file.
  ASSERT_EQ(at.count("CONFIG.S|YS  "), 1u);
  ASSERT_EQ(at.count("READMEXX|    "), 1u);
  ASSERT_EQ(at.count("AUTOEXEC|.BAT"), 1u);
  EXPECT_EQ(S.BackupList.FileSize[at["CONFIG.S|YS  "]], 70000);
  EXPECT_EQ(S.DirTable(S.BackupList.FileDir[at["AUTOEXEC|.BAT"]]), "\\DOS");
  EXPECT_EQ(S.TotalBytes, 70000 + 10 + 3 + 5 + 7);
  for (int k = 0; k < S.FileCount; ++k) EXPECT_EQ(S.BackupList.Asked[k], 0);

  S.FileMask = "*.TXT";
  ASSERT_EQ(SearchFiles(), StageResult::Continue);
  EXPECT_EQ(S.FileCount, 2);
}

TEST_F(SearchTest, ProgressAndTotalsLines) {
  // One file of 936 bytes and 1233 files of 4605 make 5678901 bytes.
  for (int i = 0; i < 1234; ++i) File("F/" + std::to_string(i), i == 0 ? 936 : 4605);
  ASSERT_EQ(Search(), StageResult::Continue);
  EXPECT_EQ(S.TotalBytes, 5678901);
  EXPECT_EQ(RowText(4), std::string(20, ' ') + "Searching for files (Maximum 2792868).");
  EXPECT_EQ(RowText(5), std::string(15, ' ') + " 1,234 files found totaling  5,678,901 bytes.");
}

TEST_F(SearchTest, NoFilesEndsTheBackup) {
  File("OLD.TXT", 10, 1990, 1, 1);
  std::string box;
  host.Then([&] { box = ScreenText(); });
  host.Key(kEnter);
  EXPECT_EQ(Search(), StageResult::EndBackup);
  EXPECT_THAT(box, HasSubstr("No files were found that"));
  EXPECT_THAT(box, HasSubstr("met the search parameters."));
  EXPECT_EQ(S.FileCount, 0);
}

TEST_F(SearchTest, FileLimitQuestion) {
  for (int i = 0; i < 40; ++i) File("F" + std::to_string(i));
  // 79 KB is 80896 bytes, and (80896 - 80000) / 24 - 1 rounds to 36. That is the highest index
  // counted from 0, so the list holds 37 files.
  M.memoryKB = 79;  // MaxFiles 36
  for (const std::string& answer : {std::string("y"), std::string("n")}) {
    std::string box;
    host.Then([&] { box = ScreenText(); });
    host.Key(answer);
    StageResult result = Search();
    EXPECT_THAT(box, HasSubstr("File limit of 37 reached. Save these files?"));
    if (answer == "y") {
      EXPECT_EQ(result, StageResult::Continue);
      EXPECT_EQ(S.FileCount, 37);
    } else {
      EXPECT_EQ(result, StageResult::EndBackup);
      EXPECT_EQ(S.FileCount, 0);
    }
  }
}

// Filled up to its limit, the list holds no more than the memory it was sized from.
TEST_F(SearchTest, AFullListFitsInTheMemoryItWasSizedFrom) {
  for (int i = 0; i < 4200; ++i) File("F" + std::to_string(i));
  M.memoryKB = 175;  // MaxFiles 4132
  host.Key("y");
  ASSERT_EQ(Search(), StageResult::Continue);
  ASSERT_EQ(S.FileCount, 4133);
  const BackupListArrays& list = S.BackupList;
  // Capacity is counted, not size, because spare room takes memory too. The 4133 entries of 24
  // bytes need 99192 bytes, but storage grown by doubling would reach 8192 entries, or 196608
  // bytes, and break the limit of 179200.
  std::size_t bytes = list.NamePart.capacity() * sizeof list.NamePart[0] +
                      list.ExtPart.capacity() * sizeof list.ExtPart[0] +
                      list.FileSize.capacity() * sizeof list.FileSize[0] +
                      list.FileDir.capacity() * sizeof list.FileDir[0] +
                      list.Asked.capacity() * sizeof list.Asked[0];
  EXPECT_LE(bytes, 175u * 1024u);
}

TEST_F(SearchTest, TooLittleMemoryForAnyListEndsTheBackup) {
  File("A.TXT");
  // 78 KB is 79872 bytes, less than the reserve of 80000, so not even one file can be listed.
  M.memoryKB = 78;
  std::string box;
  host.Then([&] { box = ScreenText(); });
  host.Key(kEnter);
  EXPECT_EQ(Search(), StageResult::EndBackup);
  EXPECT_THAT(box, HasSubstr("Not enough free memory for a list of files."));
}

TEST_F(SearchTest, RoomCheckOnlyForADestinationDirectory) {
  std::filesystem::create_directories(dir / "B" / "DISK01" / "BACKUP");
  MountDrives({DriveSpec{'C', c.string()}, DriveSpec{'B', (dir / "B").string(), false, true, 360}},
              c.string());
  File("BIG.DAT", 400000);
  // The root of a disk is never checked.
  EXPECT_EQ(Search("B:\\"), StageResult::Continue);
  // No waiting poll means that no question was put, although the file is too big for the drive.
  EXPECT_EQ(host.waitingPolls, 0);
  for (const std::string& answer : {std::string("y"), std::string("n")}) {
    std::string box;
    host.Then([&] { box = ScreenText(); });
    host.Key(answer);
    EXPECT_EQ(Search("B:\\BACKUP\\"),
              answer == "y" ? StageResult::Continue : StageResult::EndBackup);
    EXPECT_THAT(box,
                HasSubstr("Insufficient room on destination drive to save all files. Continue?"));
  }
}

TEST_F(SearchTest, EscWhileListing) {
  File("A.TXT");
  File("B.TXT");
  Parameters("C:\\");
  S.SaveSerial = 0;
  ASSERT_EQ(BuildDirTable(), StageResult::Continue);
  // These keys are queued only after the walk, which would otherwise take them at its own polls.
  host.BusyKey("q");
  host.BusyKey(kEsc);
  EXPECT_EQ(SearchFiles(), StageResult::EndBackup);
  EXPECT_EQ(S.FileCount, 0);
}

}  // namespace
}  // namespace corvane

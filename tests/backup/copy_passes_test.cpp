/*
 * Runs CopyPasses on drives made of host folders and checks the copies, the catalogues and the
 * progress it leaves. A test first fills the file list and directory table in S, then queues keys
 * and callbacks on the fake host, and only then calls CopyPasses, which takes its answers from
 * that queue. The callbacks read a box or change the disk while the program waits. The last
 * fixture instead makes one host call fail per run and checks what is left on the floppy.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "backup/backup.h"
#include "backup/scan.h"
#include "dos/dos_fixture.h"
#include "dos/host_calls.h"
#include "state.h"
#include "support/fake_host.h"
#include "ui/input.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// A backup from C: to the 1440 KB floppy A:, its file list filled by the test in the
// order given (the list as sorted), with no question before each file.
class CopyPassesTest : public testing::DosTest {
 protected:
  CopyPassesTest() {
    // The first flag write-protects a drive, as the overflow directory test uses it on C:.
    Mount({{'C', "c", false, false, 1440}, {'A', "a", false, true, 1440}});
    S.SourceDrive = "C:";
    S.StartDir = "\\";
    S.Destination = "A:\\";
    S.DestDrive = S.TargetDrive = "A";
    S.TargetDir = "A:";
    // Zero turns the question before each file off; tests of the question set -1.
    S.VerifyEach = 0;
    S.DirTable.Resize(kDirLimit);
    S.DirTable(1) = "\\";
  }

  // A file of `size` bytes in C:\dir (dir "" for the root), added to the list.
  void AddFile(const std::string& dir, const std::string& name, std::size_t size) {
    // Successive files are filled with successive letters, so a copy taken from the wrong source
    // differs in its bytes even when the sizes agree.
    MakeFile("c/" + (dir.empty() ? "" : dir + "/") + name, size, static_cast<char>('a' + count_));
    int entry = 1;
    if (!dir.empty()) {
      while (entry < S.DirCount + 1 && S.DirTable(entry) != "\\" + dir) ++entry;
      // The search ends at the directory's own entry or at the one after DirCount. With only the
      // root listed, a first file in a folder gets entry 2, and a second file of that folder finds
      // entry 2 again.
      S.DirTable(entry) = "\\" + dir;
    }
    S.DirCount = std::max(S.DirCount, entry);
    // AppendBackupFile is called with FileCount at the number of files already listed, so 0 for
    // the first.
    S.FileCount = count_;
    AppendBackupFile(name, entry, static_cast<double>(size));
    ++count_;
    S.TotalBytes += static_cast<double>(size);
  }

  // The list as the search left it, for another backup of the same files.
  void Again() {
    for (int k = 0; k < S.FileCount; ++k) {
      // A finished file has -1 in FileSize, so the size is taken from the source again. A source
      // rewritten between two backups thus enters the second with its new size. With FileCount 0
      // the loop does nothing and only the progress is reset.
      S.BackupList.FileSize[k] = static_cast<double>(fs::file_size(Host(SourceOf(k))));
      S.BackupList.Asked[k] = 0;
    }
    S.DoneBytes = 0;
    S.PercentDone = 0;
  }

  // Turns list entry k back into a host path. The name and the extension are stored apart and
  // padded with blanks, the extension with its dot: "README" and ".TXT" in directory "\B" give
  // "c/B/README.TXT".
  std::string SourceOf(int k) const {
    std::string dir = S.DirTable(S.BackupList.FileDir[k]);
    std::string name(S.BackupList.NamePart[k].begin(), S.BackupList.NamePart[k].end());
    name = name.substr(0, name.find(' '));
    std::string ext(S.BackupList.ExtPart[k].begin(), S.BackupList.ExtPart[k].end());
    name += ext.substr(0, ext.find(' '));
    return "c" + (dir == "\\" ? std::string() : "/" + dir.substr(1)) + "/" + name;
  }

  // The copy has the source's bytes and modification time.
  void ExpectCopy(const std::string& source, const std::string& copy) {
    // Comparing inside EXPECT_TRUE keeps a failure message to the path; EXPECT_EQ would print
    // contents of up to 1,500,000 bytes.
    EXPECT_TRUE(Contents(copy) == Contents(source)) << copy;
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(Host(source).c_str(), &a), 0);
    ASSERT_EQ(::stat(Host(copy).c_str(), &b), 0) << copy;
    // Only whole seconds are compared, so a difference in the fraction of a second passes.
    EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec) << copy;
  }

  // The screen can be looked at when the program beeps, just before its box covers it.
  struct BeepWatchingHost : testing::FakeHost {
    std::function<void()> onBeep;
    void Beep() override {
      // The base call must stay, as beepCount is not updated here and several tests check it.
      FakeHost::Beep();
      if (onBeep) onBeep();
    }
  };
  BeepWatchingHost host;
  // Files added so far: it picks the fill letter and the list position. A test that empties the
  // list must set it to 0 as well, or the next AddFile would start with a FileCount beyond the
  // empty list.
  int count_ = 0;
};

TEST_F(CopyPassesTest, AFirstBackupOfOneFileGivesTheRecordAndTheCopy) {
  AddFile("", "AUTOEXEC.BAT", 300);
  CopyPasses();
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), "C:\\AUTOEXEC.BAT\r\nAUTOEXEC.BAT\r\n");
  ExpectCopy("c/AUTOEXEC.BAT", "a/DISK01/AUTOEXEC.BAT");
  EXPECT_EQ(S.PercentDone, 100);
  EXPECT_THAT(testing::RowText(19), HasSubstr(" 100% finished."));
  // -1 marks the entry as finished; a file still waiting keeps its size.
  EXPECT_EQ(S.BackupList.FileSize[0], -1);
}

TEST_F(CopyPassesTest, ATakenNameGetsAGeneratedOneAndTheSamePathReplacesItsCopy) {
  AddFile("A", "README.TXT", 2000);
  AddFile("B", "README.TXT", 1000);
  CopyPasses();
  const std::string catalogue =
      "C:\\A\\README.TXT\r\nREADME.TXT\r\nC:\\B\\README.TXT\r\nF0000001.CVN\r\n";
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), catalogue);
  ExpectCopy("c/A/README.TXT", "a/DISK01/README.TXT");
  ExpectCopy("c/B/README.TXT", "a/DISK01/F0000001.CVN");

  // Both paths are recorded by now. The second backup must find the record of B's file and write
  // over F0000001.CVN; a longer catalogue or an F0000002.CVN would show that the record was
  // missed.
  MakeFile("c/B/README.TXT", 1500, 'z');
  Again();
  CopyPasses();
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), catalogue);
  ExpectCopy("c/B/README.TXT", "a/DISK01/F0000001.CVN");
  EXPECT_FALSE(HostExists("a/DISK01/F0000002.CVN"));
}

TEST_F(CopyPassesTest, FilesThatDoNotFitWaitForTheNextDisk) {
  // The disk holds 1,457,664 bytes. After F900.DAT the 600,000 bytes no longer fit, but F500.DAT
  // and F50.DAT do, for 1,450,000 in all. The pass therefore skips F600.DAT without stopping, and
  // a second pass copies it to disk 2.
  AddFile("", "F900.DAT", 900000);
  AddFile("", "F600.DAT", 600000);
  AddFile("", "F500.DAT", 500000);
  AddFile("", "F50.DAT", 50000);
  std::string box;
  // Queued ahead of Enter, the callback runs while the box is up: it reads the text and changes
  // the disk before the box gets its answer.
  host.Then([&] {
    box = testing::RowText(15);
    InsertNextDisk('A');
  });
  host.Key(kEnter);
  CopyPasses();
  EXPECT_THAT(box, HasSubstr("Insert new disk in A:."));
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"),
            "C:\\F900.DAT\r\nF900.DAT\r\nC:\\F500.DAT\r\nF500.DAT\r\nC:\\F50.DAT\r\nF50.DAT\r\n");
  EXPECT_EQ(Contents("a/DISK02/FILELIST.CRV"), "C:\\F600.DAT\r\nF600.DAT\r\n");
  ExpectCopy("c/F900.DAT", "a/DISK01/F900.DAT");
  ExpectCopy("c/F500.DAT", "a/DISK01/F500.DAT");
  ExpectCopy("c/F50.DAT", "a/DISK01/F50.DAT");
  ExpectCopy("c/F600.DAT", "a/DISK02/F600.DAT");
  EXPECT_FALSE(HostExists("a/DISK01/F600.DAT"));
  EXPECT_EQ(S.PercentDone, 100);
  EXPECT_EQ(host.beepCount, 1);
}

TEST_F(CopyPassesTest, CancelInTheNewDiskBoxEndsTheBackupKeepingTheCopies) {
  AddFile("", "F900.DAT", 900000);
  AddFile("", "F600.DAT", 600000);
  host.Key(kEsc);
  CopyPasses();
  ExpectCopy("c/F900.DAT", "a/DISK01/F900.DAT");
  // The file that waited keeps its size instead of -1, and the progress stays at 900,000 of
  // 1,500,000 bytes, which is 60%.
  EXPECT_EQ(S.BackupList.FileSize[1], 600000);
  EXPECT_EQ(S.PercentDone, 60);
}

TEST_F(CopyPassesTest, EscInAPassEndsTheBackupKeepingWhatWasCopied) {
  AddFile("", "ONE.DAT", 3000);
  AddFile("", "TWO.DAT", 2000);
  // Busy keys answer the polls made during a pass, not those of a box. The x lets the pass go on;
  // Esc arrives once ONE.DAT is copied and before TWO.DAT is.
  host.BusyKey("x");  // dropped
  host.BusyKey(kEsc);
  CopyPasses();
  ExpectCopy("c/ONE.DAT", "a/DISK01/ONE.DAT");
  EXPECT_FALSE(HostExists("a/DISK01/TWO.DAT"));
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), "C:\\ONE.DAT\r\nONE.DAT\r\n");
}

TEST_F(CopyPassesTest, AVanishedSourceGivesTheFailureBoxAndLeavesNoRecord) {
  AddFile("", "GONE.DAT", 3000);
  AddFile("", "HERE.DAT", 2000);
  // The file is removed after it was listed, so the failure comes only when the copy is tried.
  // Error 2 is the DOS code for a file not found.
  fs::remove(Host("c/GONE.DAT"));
  std::string box;
  host.Then([&] { box = testing::RowText(15) + "|" + testing::RowText(16); });
  host.Key(kEnter);
  CopyPasses();
  EXPECT_THAT(box, HasSubstr("Error 2 saving file"));
  EXPECT_THAT(box, HasSubstr("C:\\GONE.DAT"));
  EXPECT_EQ(host.beepCount, 1);
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), "C:\\HERE.DAT\r\nHERE.DAT\r\n");
  EXPECT_FALSE(HostExists("a/DISK01/GONE.DAT"));
  ExpectCopy("c/HERE.DAT", "a/DISK01/HERE.DAT");
  // HERE.DAT alone would be 2,000 of 5,000 bytes, or 40%: a file that failed does not hold the
  // progress back.
  EXPECT_EQ(S.PercentDone, 100);
}

TEST_F(CopyPassesTest, OnlyEmptyFilesShowAHundredPercentAtTheEnd) {
  AddFile("", "EMPTY1", 0);
  AddFile("", "EMPTY2", 0);
  CopyPasses();
  // With a total of 0 bytes there is no share to work out, yet the end must still show 100.
  EXPECT_EQ(S.PercentDone, 100);
  EXPECT_THAT(testing::RowText(19), HasSubstr(" 100% finished."));
  EXPECT_EQ(Contents("a/DISK01/EMPTY2"), "");
}

TEST_F(CopyPassesTest, AFileTooBigForAnyDiskCanGoToTheOverflowDirectory) {
  struct Case {
    std::string answer;
    bool saved;
    bool endsBackup;
  };
  for (const Case& c :
       std::vector<Case>{{"y", true, false}, {"n", false, false}, {kEsc, false, true}}) {
    SCOPED_TRACE(c.answer);
    // The cases share one fixture, so the overflow directory, the disk and the list are cleared
    // before each; otherwise a HUGE.DAT saved by the "y" case would still be there in the "n"
    // case.
    fs::remove_all(Host("c/CRVNTEMP"));
    fs::remove_all(Host("a/DISK01"));
    InsertDisk('A', 1);
    S.BackupList = {};
    S.FileCount = count_ = 0;
    S.TotalBytes = 0;
    Again();
    // At 1,500,000 bytes the file exceeds even an empty disk of 1,457,664, so the program asks
    // about the overflow directory rather than for a new disk.
    AddFile("", "HUGE.DAT", 1500000);
    AddFile("", "SMALL.DAT", 10);
    std::string question;
    host.Then([&] { question = testing::RowText(10); });
    host.Key(c.answer);
    CopyPasses();
    EXPECT_THAT(question, HasSubstr("HUGE.DAT is too big for disk. Save to \\CRVNTEMP?"));
    EXPECT_EQ(HostExists("c/CRVNTEMP/HUGE.DAT"), c.saved);
    if (c.saved) {
      EXPECT_EQ(Contents("c/CRVNTEMP/FILELIST.CRV"), "C:\\HUGE.DAT\r\nHUGE.DAT\r\n");
      ExpectCopy("c/HUGE.DAT", "c/CRVNTEMP/HUGE.DAT");
    }
    EXPECT_EQ(HostExists("a/DISK01/SMALL.DAT"), !c.endsBackup);
  }
}

TEST_F(CopyPassesTest, TheOverflowCatalogueGetsARecordForEveryBackup) {
  AddFile("", "HUGE.DAT", 1500000);
  for (int run = 0; run < 3; ++run) {
    host.Key("y");
    // Puts the size, the asked mark and the progress back, so that each of the three runs starts
    // alike.
    Again();
    CopyPasses();
  }
  // The same path is recorded once per backup here, three times in all, whereas a floppy's
  // catalogue keeps a single record for a path copied again.
  EXPECT_EQ(Contents("c/CRVNTEMP/FILELIST.CRV"),
            "C:\\HUGE.DAT\r\nHUGE.DAT\r\nC:\\HUGE.DAT\r\nHUGE.DAT\r\nC:\\HUGE.DAT\r\nHUGE.DAT\r\n");
}

TEST_F(CopyPassesTest, AnUnwritableCatalogueGivesTheFailureBoxAndNoCopy) {
  AddFile("", "ONE.DAT", 3000);
  MakeFolder("a/DISK01/FILELIST.CRV");  // a directory where the catalogue should be
  std::string box;
  host.Then([&] { box = testing::RowText(15); });
  host.Key(kEnter);
  CopyPasses();
  EXPECT_THAT(box, HasSubstr("saving file"));
  // A copy without a record would be a file the catalogue knows nothing about, so the copy must be
  // missing too.
  EXPECT_FALSE(HostExists("a/DISK01/ONE.DAT"));
  EXPECT_EQ(S.PercentDone, 100);
}

TEST_F(CopyPassesTest, TheFileRowShowsOnlyTheFileBeingCopied) {
  AddFile("", "B.DAT", 10);
  AddFile("LONGFOLD", "LONGNAME.DAT", 3000);  // copied first: the larger
  // The missing source makes this copy fail and beep, which gives onBeep its chance to read the
  // row before the failure box is drawn.
  fs::remove(Host("c/B.DAT"));
  std::string row;
  host.onBeep = [&] { row = testing::RowText(16); };
  host.Key(kEnter);
  CopyPasses();
  const std::string text = "Copying C:\\B.DAT";
  // The text is centred on the 80-column row: it has 16 characters, so 40 - 8 - 1 = 31 blanks come
  // before it.
  EXPECT_EQ(row, std::string(40 - text.size() / 2 - 1, ' ') + text);
  EXPECT_EQ(testing::RowText(16), "");
}

TEST_F(CopyPassesTest, ALongPathShowsItsEndWhileCopying) {
  std::string dir = "LONGDIRNA";
  std::string deep = dir;
  // Eight levels of nine letters make a path of 2 + 80 + 9 = 91 characters. The row has room for
  // 78, of which "Copying ..." takes 11, so the last 67 characters of the path are shown.
  for (int level = 0; level < 7; ++level) deep += "/" + dir;
  AddFile(deep, "GONE.DAT", 10);
  fs::remove(Host("c/" + deep + "/GONE.DAT"));
  std::string row;
  host.onBeep = [&] { row = testing::RowText(16); };
  host.Key(kEnter);
  CopyPasses();
  EXPECT_EQ(row.size(), 78u) << row;
  EXPECT_EQ(row.substr(0, 11), "Copying ...");
  EXPECT_EQ(row.substr(row.size() - 9), "\\GONE.DAT");
}

TEST_F(CopyPassesTest, TheAnswersToTheCopyQuestion) {
  struct Case {
    std::vector<std::string> keys;
    std::vector<bool> copied;
    int questions;
  };
  for (const Case& c : std::vector<Case>{
           {{"y", "n", "y"}, {true, false, true}, 3},
           {{"a"}, {true, true, true}, 1},  // All: no more questions in this backup
           {{"n", "a"}, {false, true, true}, 2},
           {{"y", kEsc}, {true, false, false}, 2},  // Cancel ends the backup
       }) {
    fs::remove_all(Host("a/DISK01"));
    InsertDisk('A', 1);
    S.BackupList = {};
    S.FileCount = count_ = 0;
    S.TotalBytes = 0;
    // The constructor turned the question off; -1 turns it on for these cases.
    S.VerifyEach = -1;
    AddFile("", "ONE.DAT", 300);
    AddFile("", "TWO.DAT", 200);
    AddFile("", "THREE.DAT", 100);
    Again();
    std::vector<std::string> questions;
    for (const std::string& key : c.keys) {
      // Each key is preceded by a callback that notes the question it answers. A question that is
      // not asked leaves its callback unrun, so the count below comes out short.
      host.Then([&] { questions.push_back(testing::RowText(10)); });
      host.Key(key);
    }
    CopyPasses();
    ASSERT_EQ(static_cast<int>(questions.size()), c.questions);
    EXPECT_THAT(questions[0], HasSubstr("Copy C:\\ONE.DAT"));
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(
          HostExists("a/DISK01/" + std::vector<std::string>{"ONE.DAT", "TWO.DAT", "THREE.DAT"}[k]),
          c.copied[k])
          << k;
  }
}

TEST_F(CopyPassesTest, AFileThatWaitedIsCopiedOnTheNextDiskWithoutASecondQuestion) {
  S.VerifyEach = -1;
  AddFile("", "F900.DAT", 900000);
  AddFile("", "F600.DAT", 600000);
  host.Key("y");
  host.Key("y");
  host.Then([] { InsertNextDisk('A'); });
  host.Key(kEnter);
  CopyPasses();
  ExpectCopy("c/F600.DAT", "a/DISK02/F600.DAT");
  // Two questions and the new-disk box make three waits. F600.DAT was agreed to before it had to
  // wait, and asking again on disk 2 would be a fourth.
  EXPECT_EQ(host.waitingPolls, 3);
}

TEST_F(CopyPassesTest, EachNewDiskHasItsCatalogueReadAfresh) {
  AddFile("", "F900.DAT", 900000);
  AddFile("", "F600.DAT", 600000);
  // F0000009.CVN is neither the file's own name nor the first free number, so the copy can get
  // that name only from the record on disk 2.
  MakeFileWith("a/DISK02/FILELIST.CRV", "C:\\F600.DAT\r\nF0000009.CVN\r\n");
  host.Then([] { InsertNextDisk('A'); });
  host.Key(kEnter);
  CopyPasses();
  EXPECT_EQ(Contents("a/DISK02/FILELIST.CRV"), "C:\\F600.DAT\r\nF0000009.CVN\r\n");
  ExpectCopy("c/F600.DAT", "a/DISK02/F0000009.CVN");
}

TEST_F(CopyPassesTest, ADiskNotReadyIsAskedForAndTheCopyGoesOn) {
  S.HomeDrive = "C:";
  AddFile("", "ONE.DAT", 300);
  EjectDisk('A');
  std::string box;
  host.Then([&] {
    box = testing::RowText(14) + testing::RowText(15);
    // Disk 2 goes in rather than disk 1, so the copy's place shows that the disk present after the
    // box was used.
    InsertDisk('A', 2);
  });
  host.Key(kEnter);
  CopyPasses();
  EXPECT_THAT(box, HasSubstr("Disk not ready in A."));
  ExpectCopy("c/ONE.DAT", "a/DISK02/ONE.DAT");
}

TEST_F(CopyPassesTest, CancelWhenTheDiskIsNotReadyAbandonsTheBackup) {
  S.HomeDrive = "C:";
  AddFile("", "ONE.DAT", 300);
  EjectDisk('A');
  host.Key(kEsc);
  // Cancel in this box leaves CopyPasses by an exception, unlike Cancel in the new-disk box, after
  // which it returns normally. The file keeps its size, as nothing was copied.
  EXPECT_THROW(CopyPasses(), AbandonOperation);
  EXPECT_EQ(S.BackupList.FileSize[0], 300);
}

TEST_F(CopyPassesTest, AnEarlierCopyOfTheSamePathFitsByReplacement) {
  AddFile("", "GROWN.DAT", 250000);
  // GROWN.DAT needs 250,000 bytes and about 100,000 are free. The 200,000 of the earlier copy
  // count as room too, since that copy is replaced, and 300,000 are enough.
  MakeFile("a/DISK01/FILLER", 1457664 - 200000 - 100000);  // about 100,000 bytes left
  MakeFile("a/DISK01/GROWN.DAT", 200000);
  MakeFileWith("a/DISK01/FILELIST.CRV", "C:\\GROWN.DAT\r\nGROWN.DAT\r\n");
  CopyPasses();
  ExpectCopy("c/GROWN.DAT", "a/DISK01/GROWN.DAT");
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), "C:\\GROWN.DAT\r\nGROWN.DAT\r\n");
}

TEST_F(CopyPassesTest, AnOverflowDirectoryThatCannotBeMadeGivesTheFailureBox) {
  AddFile("", "HUGE.DAT", 1500000);
  AddFile("", "SMALL.DAT", 10);
  // C: is mounted again as write-protected once its files are made: they can still be read, but no
  // directory can be created there.
  Mount({{'C', "c", true, false, 1440}, {'A', "a", false, true, 1440}});  // C: write-protected
  std::string box;
  // The "y" accepts the overflow directory; the Enter queued below closes the failure box, after
  // which SMALL.DAT is still copied.
  host.Key("y");
  host.Then([&] { box = testing::RowText(15) + "|" + testing::RowText(16); });
  host.Key(kEnter);
  CopyPasses();
  EXPECT_THAT(box, HasSubstr("saving file"));
  EXPECT_THAT(box, HasSubstr("C:\\HUGE.DAT"));
  EXPECT_FALSE(HostExists("c/CRVNTEMP"));
  ExpectCopy("c/SMALL.DAT", "a/DISK01/SMALL.DAT");
  EXPECT_EQ(S.PercentDone, 100);
}

// The question of the second file is up when the user changes the disk: the copy goes
// to the new disk with its record there, not as the old disk's catalogue had it.
TEST_F(CopyPassesTest, ADiskChangedWhileTheQuestionIsUpGetsTheRecordWithItsCopy) {
  S.VerifyEach = -1;
  AddFile("", "ONE.DAT", 3000);
  AddFile("", "TWO.DAT", 2000);
  // Disk 1 already records TWO.DAT. If that knowledge were kept across the disk change, the copy
  // on disk 2 would get no record there.
  const std::string earlier = "C:\\ONE.DAT\r\nONE.DAT\r\nC:\\TWO.DAT\r\nTWO.DAT\r\n";
  MakeFileWith("a/DISK01/FILELIST.CRV", earlier);
  host.Key("y");
  host.Then([] { InsertNextDisk('A'); });
  host.Key("y");
  CopyPasses();
  ExpectCopy("c/ONE.DAT", "a/DISK01/ONE.DAT");
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), earlier);
  ExpectCopy("c/TWO.DAT", "a/DISK02/TWO.DAT");
  EXPECT_EQ(Contents("a/DISK02/FILELIST.CRV"), "C:\\TWO.DAT\r\nTWO.DAT\r\n");
}

// A file of the same name that is not the earlier copy of this path frees nothing: the
// copy would go under a generated name beside it.
TEST_F(CopyPassesTest, AnotherFileOfTheSameNameGivesNoReplacementCredit) {
  AddFile("", "GROWN.DAT", 250000);
  // The sizes are those of the replacement test above, but no catalogue links GROWN.DAT to the
  // path. Only about 100,000 bytes count as room for 250,000, so the new-disk box appears.
  MakeFile("a/DISK01/FILLER", 1457664 - 200000 - 100000);  // about 100,000 bytes left
  MakeFile("a/DISK01/GROWN.DAT", 200000);                  // the user's own
  host.Key(kEsc);                                          // the new-disk box
  CopyPasses();
  EXPECT_EQ(host.beepCount, 1);
  EXPECT_FALSE(HostExists("a/DISK01/F0000001.CVN"));
  EXPECT_FALSE(HostExists("a/DISK01/FILELIST.CRV"));
  EXPECT_EQ(Contents("a/DISK01/GROWN.DAT"), std::string(200000, 'x'));
  EXPECT_EQ(S.BackupList.FileSize[0], 250000);  // still waiting
}

// One free root entry is not enough for a copy and a new catalogue.
TEST_F(CopyPassesTest, ARootWithoutEntriesForTheCopyAndTheCatalogueWaitsForANewDisk) {
  AddFile("", "ONE.DAT", 300);
  // The root directory of a 1440 KB floppy has 224 entries. These 223 files leave one, while the
  // copy and FILELIST.CRV need two; the bytes would fit easily.
  for (int n = 0; n < 223; ++n) MakeFile("a/DISK01/U" + std::to_string(n), 1);
  host.Then([] { InsertNextDisk('A'); });
  host.Key(kEnter);
  CopyPasses();
  EXPECT_EQ(host.beepCount, 1);  // the new-disk box, and no failure
  EXPECT_FALSE(HostExists("a/DISK01/ONE.DAT"));
  EXPECT_FALSE(HostExists("a/DISK01/FILELIST.CRV"));
  ExpectCopy("c/ONE.DAT", "a/DISK02/ONE.DAT");
  EXPECT_EQ(Contents("a/DISK02/FILELIST.CRV"), "C:\\ONE.DAT\r\nONE.DAT\r\n");
}

TEST_F(CopyPassesTest, AFolderOfTheFloppiesIsMadeOnEveryNewDisk) {
  S.Destination = "A:\\BK\\";
  S.TargetDir = "A:\\BK";
  MakeFolder("a/DISK01/BK");
  MakeFile("a/DISK02/BK", 1);  // disk 2 has a file where the folder should be
  AddFile("", "F900.DAT", 900000);
  AddFile("", "F600.DAT", 600000);
  std::vector<std::string> boxes;
  // Notes the box first and then changes the disk, from 1 to 2 the first time and from 2 to 3 the
  // second.
  auto insert = [&] {
    boxes.push_back(testing::RowText(15) + testing::RowText(16));
    InsertNextDisk('A');
  };
  host.Then(insert);
  host.Key(kEnter);  // new disk: disk 2
  // This box comes from disk 2, where the plain file BK stands in the way of the folder. After
  // Enter the program asks for another disk instead of giving up F600.DAT.
  host.Then([&] { boxes.push_back(testing::RowText(14) + testing::RowText(15)); });
  host.Key(kEnter);  // the folder cannot be made there
  host.Then(insert);
  host.Key(kEnter);  // new disk again: disk 3
  CopyPasses();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_THAT(boxes[1], HasSubstr("Unable to create subdirectory"));
  EXPECT_THAT(boxes[2], HasSubstr("Insert new disk in A:."));
  ExpectCopy("c/F900.DAT", "a/DISK01/BK/F900.DAT");
  ExpectCopy("c/F600.DAT", "a/DISK03/BK/F600.DAT");
  EXPECT_EQ(Contents("a/DISK03/BK/FILELIST.CRV"), "C:\\F600.DAT\r\nF600.DAT\r\n");
  // The file in the way keeps its single byte: it is not replaced by the folder.
  EXPECT_EQ(Contents("a/DISK02/BK"), "x");
}

// A host that answers every box with Enter.
struct EnterHost : testing::FakeHost {
  // How many boxes appear depends on which host call fails, so the keys cannot be queued
  // beforehand. Busy polls get an empty string, so no pass is broken off.
  std::string PollKey(PollKind kind) override {
    FakeHost::PollKey(kind);
    return kind == PollKind::Waiting ? kEnter : std::string();
  }
};

// Whatever host call fails while an earlier copy is replaced, the disk holds the earlier
// copy or the new one, whole, and the catalogue as it was.
class ReplacingCopyTest : public testing::DosTest {
 protected:
  ReplacingCopyTest() {
    Mount({{'C', "c", false, false, 1440}, {'A', "a", false, true, 1440}});
    S.SourceDrive = "C:";
    S.Destination = "A:\\";
    S.DestDrive = S.TargetDrive = "A";
    S.TargetDir = "A:";
    S.HomeDrive = "C";
    S.VerifyEach = 0;
    S.DirTable.Resize(kDirLimit);
    S.DirTable(1) = "\\";
    S.DirCount = 1;
    MakeFile("c/DATA.DAT", 20000, 'n');
  }
  // Sets up the same start for each run: an earlier copy of 15,000 bytes of 'o', its record, and a
  // list with the 20,000-byte source of 'n'. The old and the new copy thus differ in both size and
  // bytes.
  void Ready() {
    MakeFileWith("a/DISK01/DATA.DAT", kEarlier);
    MakeFileWith("a/DISK01/FILELIST.CRV", kCatalogue);
    S.BackupList = {};
    S.FileCount = 0;
    AppendBackupFile("DATA.DAT", 1, 20000);
    S.FileCount = 1;
    S.TotalBytes = 20000;
    S.DoneBytes = 0;
  }
  // Clears a failure still waiting, for instance after a test that stopped early, before the base
  // fixture is torn down.
  ~ReplacingCopyTest() override { sys::FailCall(0, 0); }
  const std::string kEarlier = std::string(15000, 'o');
  const std::string kCatalogue = "C:\\DATA.DAT\r\nDATA.DAT\r\n";
  EnterHost host;
};

TEST_F(ReplacingCopyTest, TheEarlierCopyStaysWholeWhicheverHostCallFails) {
  Ready();
  // A run without failures counts the host calls. Each number from 1 to that count is then made to
  // fail once per error code, starting from the same state.
  std::uint64_t start = sys::Calls();
  CopyPasses();
  const std::uint64_t calls = sys::Calls() - start;
  ASSERT_EQ(Contents("a/DISK01/DATA.DAT"), Contents("c/DATA.DAT"));
  for (int error : {EIO, ENOSPC}) {
    for (std::uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::to_string(error) + " at call " + std::to_string(n));
      Ready();
      sys::FailCall(n, error);
      // A failed call has to end in a box, which the host closes with Enter, and not in an
      // exception that leaves CopyPasses.
      EXPECT_NO_THROW(CopyPasses());
      // A run may end before it reaches call n, so the failure is cleared before the checks use
      // the disk.
      sys::FailCall(0, 0);
      const std::string copy = Contents("a/DISK01/DATA.DAT");
      // Only 15,000 or 20,000 bytes can be right; the printed size shows how far a broken copy
      // got.
      EXPECT_TRUE(copy == kEarlier || copy == Contents("c/DATA.DAT")) << copy.size();
      EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), kCatalogue);
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(Host("a/DISK01")))
        names.push_back(entry.path().filename().string());
      // The directory is listed in no fixed order, so the names are sorted before comparing. A
      // third name would be a leftover of the interrupted replacement.
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"DATA.DAT", "FILELIST.CRV"}));
    }
  }
}

}  // namespace
}  // namespace corvane

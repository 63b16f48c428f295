#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/host_calls.h"
#include "dos/listing.h"
#include "dos/resolve.h"
#include "restore/restore.h"
#include "restore/restore_fixture.h"
#include "state.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::LocalTime;
using testing::RestoreTest;

const std::time_t kStoredTime = LocalTime(1997, 1, 15);

class RestoreListTest : public RestoreTest {
 protected:
  // n entries C:\R\Fk.TXT stored as Sk.TXT, holding "copy k".
  void Backup(int n) {
    std::vector<CatalogueRecord> records;
    for (int k = 1; k <= n; ++k) {
      const std::string name = "F" + std::to_string(k) + ".TXT";
      const std::string stored = "S" + std::to_string(k) + ".TXT";
      WriteStored(stored, "copy " + std::to_string(k), kStoredTime);
      records.push_back({"C:\\R\\" + name, stored});
    }
    UseList(records);
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (const CatalogueRecord& r : S.RestoreList.Rows()) names.push_back(r.StoredName);
    return names;
  }
  std::vector<std::string> Restored() const { return Names("c/R"); }
  // The pointer over entry n (TopIndex 0), pressed or not, seen from the next pass.
  void Mouse(int n, bool held, double later = 0) {
    host.Then([=, this] {
      host.clock += later;
      host.SetMouse(100, (n + 1) * 16 + 8, held);
    });
    host.Key("x");  // a key that means nothing here, to end the pass
  }
};

TEST_F(RestoreListTest, RestoreTakesTheEntryOffAndKeepsTheSelectionInPlace) {
  Backup(5);
  host.Key(kDown);
  host.Key(kDown);
  host.Key(kEnter);
  host.Key(kEnd);
  host.Key(kEnter);
  host.Then([&] {
    EXPECT_EQ(Listed(), (std::vector<std::string>{"S1.TXT", "S2.TXT", "S4.TXT"}));
    EXPECT_EQ(S.RestoreWindow.SelectedIndex, 3);
    EXPECT_EQ(testing::CellColours(5, 5), std::vector<int>{15});
  });
  host.Key(kEsc);
  EXPECT_EQ(RunRestoreList(), ListEnd::Done);
  EXPECT_EQ(Restored(), (std::vector<std::string>{"F3.TXT", "F5.TXT"}));
  EXPECT_EQ(Contents("c/R/F3.TXT"), "copy 3");
}

TEST_F(RestoreListTest, AfterSelectionMovesEntryThreeOfFiveIsRestored) {
  Backup(5);
  host.Key(kDown);
  host.Key(kDown);
  host.Key(AltKey('R'));
  host.Then([&] {
    EXPECT_EQ(Listed(), (std::vector<std::string>{"S1.TXT", "S2.TXT", "S4.TXT", "S5.TXT"}));
    EXPECT_EQ(S.RestoreWindow.SelectedIndex, 3);  // the former entry 4
  });
  host.Key(AltKey('Q'));
  EXPECT_EQ(RunRestoreList(), ListEnd::Done);
  EXPECT_EQ(Restored(), std::vector<std::string>{"F3.TXT"});
}

TEST_F(RestoreListTest, RestoringTheOnlyEntryEndsTheCommand) {
  Backup(1);
  host.Key(kEnter);
  EXPECT_EQ(RunRestoreList(), ListEnd::Done);
  EXPECT_EQ(Restored(), std::vector<std::string>{"F1.TXT"});
  EXPECT_EQ(S.RestoreList.Size(), 0);
}

TEST_F(RestoreListTest, RestoreAllGoesInCatalogueOrderAndNoSkipsOneFile) {
  WriteStored("OLD.TXT", "first", kStoredTime);
  WriteStored("NEW.TXT", "second", kStoredTime);
  WriteStored("KEEP.TXT", "backup", kStoredTime);
  WriteOnC("R/KEEP.TXT", "newer", LocalTime(1997, 2, 1));
  UseList(
      {{"C:\\R\\X.TXT", "OLD.TXT"}, {"C:\\R\\KEEP.TXT", "KEEP.TXT"}, {"C:\\R\\X.TXT", "NEW.TXT"}});
  host.Key(AltKey('A'));
  host.Key("n");  // keep the newer KEEP.TXT
  EXPECT_EQ(RunRestoreList(), ListEnd::Done);
  EXPECT_EQ(Contents("c/R/X.TXT"), "second");
  EXPECT_EQ(Contents("c/R/KEEP.TXT"), "newer");
  EXPECT_EQ(S.RestoreList.Size(), 3);  // Restore All leaves the list as it was
}

TEST_F(RestoreListTest, CancelInTheDiskBoxDuringRestoreAllSkipsOnlyThatFile) {
  Backup(3);
  S.RestoreList(2).OriginalPath = "B:\\F2.TXT";
  EjectDisk('B');
  host.Key(AltKey('A'));
  std::string box;
  host.Then([&] { box = testing::ScreenText(); });
  host.Key(kEsc);
  EXPECT_EQ(RunRestoreList(), ListEnd::Done);
  // The box names the drive that is not ready: the target's.
  EXPECT_NE(box.find("Disk not ready in B."), std::string::npos) << box;
  EXPECT_EQ(Restored(), (std::vector<std::string>{"F1.TXT", "F3.TXT"}));
}

// Esc at a busy poll ends Restore All after the file in work, the next ones untouched.
TEST_F(RestoreListTest, EscBetweenTwoFilesEndsRestoreAllAfterTheFileInWork) {
  Backup(3);
  host.Key(AltKey('A'));
  host.BusyKey(kEsc);
  EXPECT_EQ(RunRestoreList(), ListEnd::Done);
  EXPECT_EQ(Restored(), (std::vector<std::string>{"F1.TXT"}));
}

TEST_F(RestoreListTest, QuickPicksArmAndThenRestore) {
  Backup(6);
  Mouse(4, true, 1.0);  // after a pause: selects only
  Mouse(4, false);
  Mouse(4, true, 0.3);  // quick: arms 4
  Mouse(4, false);
  host.Then([&] {
    EXPECT_EQ(S.ArmedEntry, 4);
    EXPECT_TRUE(Restored().empty());
  });
  Mouse(6, true, 0.3);  // quick on another entry: arms that one instead
  Mouse(6, false);
  host.Then([&] { EXPECT_EQ(S.ArmedEntry, 6); });
  Mouse(6, true, 0.3);  // quick on the armed entry: restores it
  Mouse(6, false);
  host.Then([&] {
    EXPECT_EQ(S.ArmedEntry, -1);
    EXPECT_EQ(Restored(), std::vector<std::string>{"F6.TXT"});
  });
  Mouse(4, true, 1.0);
  Mouse(4, false);
  Mouse(4, true, 0.7);  // too slow: selects only
  Mouse(4, false);
  host.Then([&] { EXPECT_EQ(S.ArmedEntry, -1); });
  Mouse(4, true, 0.5);
  Mouse(4, false, 0.1);
  Mouse(4, true, 0.4);  // 0.5 s after the end of the previous press
  Mouse(4, false);
  host.Key(kEsc);
  EXPECT_EQ(RunRestoreList(), ListEnd::Done);
  EXPECT_EQ(Restored(), (std::vector<std::string>{"F4.TXT", "F6.TXT"}));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"S1.TXT", "S2.TXT", "S3.TXT", "S5.TXT"}));
}

TEST_F(RestoreListTest, HelpLeavesTheListAsItWas) {
  Backup(30);
  std::vector<std::uint8_t> before;
  host.Key(kEnd);
  host.Then([&] { before = testing::Pixels(); });
  host.Key(AltKey('H'));
  host.Key(kEsc);  // closes the help
  host.Then([&] { EXPECT_TRUE(testing::Pixels() == before); });
  host.Key(kEsc);
  EXPECT_EQ(RunRestoreList(), ListEnd::Done);
  EXPECT_EQ(S.RestoreWindow.SelectedIndex, 30);
  EXPECT_EQ(M.tk.scrollSlots[2], 30);
}

TEST_F(RestoreListTest, EmptyListOffersHelpQuitAndReloadOnly) {
  UseList({});
  for (const std::string& key : {kEnter, AltKey('R'), AltKey('A'), kF1, kEsc, kDown, kEnd, kPgDn})
    host.Key(key);
  host.Then([&] {
    EXPECT_EQ(testing::RowText(1).find("Select file to restore."), 28u);
    EXPECT_EQ(testing::RowText(3).find_first_not_of(' ', 4), 69u);  // only the frame
  });
  host.Key(AltKey('L'));
  EXPECT_EQ(RunRestoreList(), ListEnd::Reload);
  host.Key(AltKey('Q'));
  EXPECT_EQ(RunRestoreList(), ListEnd::Done);
}

// The disks of one set both hold a copy named X.TXT, of two files. Whenever the user
// puts disk 2 in while disk 1's list is shown (before Restore, before Restore All, at
// the newer-file question), the restore asks for the list's disk: the target gets disk
// 1's copy once it is back, or stays as it was when the user gives the file up.
TEST_F(RestoreListTest, AnotherDiskOfTheSetNeverGivesItsCopyOfTheSameStoredName) {
  struct Case {
    const char* name;
    std::string start;     // the key that starts the restore
    bool newer;            // the target is newer: the question comes first
    bool diskAtQuestion;   // disk 2 goes in at the question, not at the list
    std::string answer;    // to the box that asks for the list's disk
    const char* expected;  // what the target holds then
  };
  const Case cases[] = {
      {"Restore, the disk put back", kEnter, false, false, kEnter, "disk one's X"},
      {"Restore, the file given up", kEnter, false, false, kEsc, nullptr},
      {"Restore All, the disk put back", AltKey('A'), false, false, kEnter, "disk one's X"},
      {"at the question, the disk put back", kEnter, true, true, kEnter, "disk one's X"},
      {"at the question, the file given up", kEnter, true, true, kEsc, "the user's newer X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFolder("a/DISK02");
    WriteCatalogue({"C:\\R\\X.TXT", "X.TXT"}, 1);
    WriteStored("X.TXT", "disk one's X", kStoredTime);
    WriteCatalogue({"C:\\Q\\X.TXT", "X.TXT"}, 2);
    MakeFileWith("a/DISK02/X.TXT", "disk two's X, of another file");
    SetTime("a/DISK02/X.TXT", kStoredTime - 86400 * 30);
    std::filesystem::remove_all(Host("c/R"));
    if (c.newer) WriteOnC("R/X.TXT", "the user's newer X", LocalTime(1997, 3, 1));
    InsertDisk('A', 1);
    S.RestoreSource = "A:\\";
    ASSERT_TRUE(LoadCatalog());
    std::string box;
    if (!c.diskAtQuestion) host.Then([] { InsertDisk('A', 2); });
    host.Key(c.start);
    if (c.diskAtQuestion) {
      host.Then([] { InsertDisk('A', 2); });
      host.Key("y");
    }
    host.Then([&] {
      box = testing::ScreenText();
      if (c.answer == kEnter) InsertDisk('A', 1);
    });
    host.Key(c.answer);
    // With its own copy back, the question is asked again, of that copy's date.
    if (c.diskAtQuestion && c.answer == kEnter) host.Key("y");
    EXPECT_EQ(RunRestoreList(), ListEnd::Done);
    EXPECT_NE(box.find("This is not the disk the list was read from."), std::string::npos) << box;
    if (c.expected == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(Host("c/R/X.TXT")));
    } else {
      EXPECT_EQ(Contents("c/R/X.TXT"), c.expected);
    }
    EXPECT_EQ(Contents("a/DISK02/X.TXT"), "disk two's X, of another file");
  }
}

// The same two disks, the target older than disk 1's copy. Each host call of the
// restore of it fails once in turn; at every disk-not-ready box (a folder of the target
// not read, the source not read) the user puts disk 2 in before Ok, and puts disk 1
// back when asked for the list's disk. Whatever box let the disk change, the target
// ends with disk 1's copy or as it was, never with disk 2's.
TEST_F(RestoreListTest, ADiskPutInAtADiskNotReadyBoxNeverGivesItsCopy) {
  MakeFolder("a/DISK02");
  WriteCatalogue({"C:\\R\\S\\X.TXT", "X.TXT"}, 1);
  WriteStored("X.TXT", "disk one's X", kStoredTime);
  WriteCatalogue({"C:\\Q\\X.TXT", "X.TXT"}, 2);
  MakeFileWith("a/DISK02/X.TXT", "disk two's X, of another file");
  SetTime("a/DISK02/X.TXT", kStoredTime);
  S.RestoreSource = "A:\\";
  int notReady = 0;
  // Answers every box as it comes, the list's Enter too, until the restore ends.
  std::function<void()> answer = [&] {
    const std::string screen = testing::ScreenText();
    if (screen.find("Disk not ready") != std::string::npos) {
      ++notReady;
      InsertDisk('A', 2);
    } else if (screen.find("This is not the disk the list was read from.") != std::string::npos) {
      InsertDisk('A', 1);
    }
    host.Key(kEnter);
    host.Then(answer);
  };
  // The list read, then its file restored: the calls are counted from the list on.
  auto restore = [&](std::uint64_t failing) {
    WriteOnC("R/S/X.TXT", "the user's older X", kStoredTime - 86400 * 30);
    InsertDisk('A', 1);
    EXPECT_TRUE(LoadCatalog());
    // C:'s folders read afresh, as by a restore that follows no other.
    ForgetChain(*FindDrive('C'));
    ForgetAllListings();
    notReady = 0;
    const std::uint64_t start = sys::Calls();
    sys::FailCall(failing, EIO);
    EXPECT_EQ(RunRestoreList(), ListEnd::Done);
    sys::FailCall(0, 0);
    return sys::Calls() - start;
  };
  // One answer stays queued after each restore, for the next one's list.
  host.Then(answer);
  const std::uint64_t calls = restore(0);
  ASSERT_EQ(Contents("c/R/S/X.TXT"), "disk one's X");
  int boxes = 0;
  for (std::uint64_t at = 1; at <= calls; ++at) {
    SCOPED_TRACE("call " + std::to_string(at));
    restore(at);
    boxes += notReady;
    const std::string now = Contents("c/R/S/X.TXT");
    EXPECT_TRUE(now == "disk one's X" || now == "the user's older X") << now;
    EXPECT_EQ(Contents("a/DISK02/X.TXT"), "disk two's X, of another file");
  }
  EXPECT_GT(boxes, 0);
}

// A catalogue that stops short (at a Ctrl+Z) is of the same disk when it is read again
// after the disk went out and came back: its file is restored without a question.
TEST_F(RestoreListTest, AListReadShortKnowsItsDiskAgainAfterADiskChange) {
  MakeFileWith("a/DISK01/FILELIST.CRV",
               "C:\\R\\X.TXT\r\nX.TXT\r\n\x1a\r\nC:\\R\\Y.TXT\r\nY.TXT\r\n");
  WriteStored("X.TXT", "disk one's X", kStoredTime);
  S.RestoreSource = "A:\\";
  host.Key(kEnter);  // the box that tells of the catalogue read short
  ASSERT_TRUE(LoadCatalog());
  ASSERT_EQ(S.RestoreList.Size(), 1);
  host.Then([] {
    EjectDisk('A');
    InsertDisk('A', 1);
  });
  host.Key(kEnter);
  EXPECT_EQ(RunRestoreList(), ListEnd::Done);
  EXPECT_EQ(Contents("c/R/X.TXT"), "disk one's X");
}

}  // namespace
}  // namespace corvane

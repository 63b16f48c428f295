#include <gtest/gtest.h>

#include "dos/dos.h"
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

}  // namespace
}  // namespace corvane

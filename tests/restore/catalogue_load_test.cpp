/*
 * Checks how the lines of FILELIST.CRV become the list of files to restore, and how the source
 * dialog settles where that catalogue is read from. Keys and host.Then callbacks are queued on the
 * fake host before the call that will wait for them. A callback runs at its place in that queue,
 * while a box or the list is up, so it can read the screen or change the disk. The outcome is then
 * read from the shared state S.
 */
#include <gtest/gtest.h>

#include "dos/dos.h"
#include "operations.h"
#include "restore/restore.h"
#include "restore/restore_fixture.h"
#include "state.h"
#include "ui/buttons.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::RestoreTest;
using testing::RowText;
using testing::ScreenText;

TEST(InputItem, SkipsLeadingBlanksAndStopsAtACommaOrTheClosingQuote) {
  struct Case {
    std::string line, item;
  };
  // Quotes let an item hold a comma, and what follows the closing quote is dropped: "X,Y"Z gives
  // X,Y. With no closing quote the item runs to the end of the line.
  for (const Case& c : std::vector<Case>{{"F0000001.CVN", "F0000001.CVN"},
                                         {"   JOHN.TXT", "JOHN.TXT"},
                                         {"A.TXT,B.TXT", "A.TXT"},
                                         {"  \"X,Y\"Z", "X,Y"},
                                         {"\"OPEN", "OPEN"},
                                         {",A", ""},
                                         {"   ", ""},
                                         {"", ""}})
    EXPECT_EQ(InputItem(c.line), c.item) << c.line;
}

class CatalogueTest : public RestoreTest {
 protected:
  // Most tests call LoadCatalog without the dialog, so the two values AskRestoreSource would have
  // set are given here.
  CatalogueTest() {
    S.RestoreSource = "A:\\";
    S.TargetDrive = "A";
  }
};

TEST_F(CatalogueTest, RecordsLoadInFileOrderAndAnIncompleteLastOneIsLeftOut) {
  // Seven lines make three records, and C:\CUT.TXT has no stored name after it, so it is dropped.
  // A path line is taken whole, comma included, while a stored name loses its leading blanks and
  // quotes.
  WriteCatalogue({"C:\\A,B\\X.TXT", "  X.TXT", "C:\\Q.TXT", "\"Q.TXT\"", "C:\\X.TXT",
                  "F0000001.CVN", "C:\\CUT.TXT"});
  // A row left from an earlier load must go: the size below is 3, not 4.
  S.RestoreList.Rows() = {{"OLD", "OLD"}};
  ASSERT_TRUE(LoadCatalog());
  ASSERT_EQ(S.RestoreList.Size(), 3);
  EXPECT_EQ(S.RestoreList(1).OriginalPath, "C:\\A,B\\X.TXT");
  EXPECT_EQ(S.RestoreList(1).StoredName, "X.TXT");
  EXPECT_EQ(S.RestoreList(2).StoredName, "Q.TXT");
  EXPECT_EQ(S.RestoreList(3).OriginalPath, "C:\\X.TXT");
  EXPECT_EQ(S.RestoreList(3).StoredName, "F0000001.CVN");
  EXPECT_EQ(M.screen.pointerLevel, -1);  // hidden for the list window
}

// A Ctrl+Z ends the reading of a text file; the records after it are not skipped unseen.
TEST_F(CatalogueTest, ACatalogueReadOnlyInPartSaysSoAndListsWhatWasRead) {
  // The literal is split after \x1A because a hex escape takes every hex digit that follows, and
  // the C of C:\B.TXT is one.
  MakeFileWith("a/DISK01/FILELIST.CRV",
               "C:\\A.TXT\r\nA.TXT\r\n\x1A"
               "C:\\B.TXT\r\nB.TXT\r\n");
  std::string box;
  host.Then([&] { box = ScreenText(); });
  host.Key(kEnter);
  ASSERT_TRUE(LoadCatalog());
  EXPECT_NE(box.find("The catalogue A:\\FileList.CRV could not be read to its end."),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("Only the 1 files before the fault are listed."), std::string::npos) << box;
  ASSERT_EQ(S.RestoreList.Size(), 1);
  EXPECT_EQ(S.RestoreList(1).OriginalPath, "C:\\A.TXT");
}

TEST_F(CatalogueTest, EmptyCatalogueGivesAnEmptyList) {
  WriteCatalogue({});
  ASSERT_TRUE(LoadCatalog());
  EXPECT_EQ(S.RestoreList.Size(), 0);
}

TEST_F(CatalogueTest, NotABackupDiskAsksAgainUntilTheDiskIsRight) {
  std::string box;
  // Disk 1 has no catalogue here. The right disk goes in while the box is up, before the queued
  // Enter, so the second try finds its one record.
  host.Then([&] {
    box = ScreenText();
    InsertDisk('A', 2);
    WriteCatalogue({"C:\\X.TXT", "X.TXT"}, 2);
  });
  host.Key(kEnter);
  ASSERT_TRUE(LoadCatalog());
  EXPECT_NE(box.find("This disk is not a Corvane backup disk."), std::string::npos) << box;
  EXPECT_NE(box.find("Insert correct disk and press ENTER."), std::string::npos) << box;
  EXPECT_EQ(S.RestoreList.Size(), 1);

  // Esc at the wrong-disk box makes LoadCatalog return false, whereas cancelling the
  // drive-not-ready box in the next test throws AbandonOperation.
  S.RestoreSource = "C:\\NOWHERE\\";
  host.Key(kEsc);
  EXPECT_FALSE(LoadCatalog());
}

TEST_F(CatalogueTest, DriveNotReadyCancelEndsTheRestore) {
  EjectDisk('A');
  host.Key(kEsc);
  EXPECT_THROW(LoadCatalog(), AbandonOperation);
}

TEST_F(CatalogueTest, SourceDialogAppendsTheBackslash) {
  // Three backspaces clear the default source, A:\, which the first case accepts untouched.
  const std::string erase = std::string(3, '\b');
  struct Case {
    std::string typed;
    std::string accept;
    std::string source;
    std::string drive;  // named when a disk is not ready: the current one for "\\"
  };
  for (const Case& c : std::vector<Case>{{"", kEnter, "A:\\", "A"},
                                         {erase + "a:", kEnter, "A:\\", "A"},
                                         {erase + "B:\\save", AltKey('O'), "B:\\SAVE\\", "B"},
                                         {erase, kEnter, "\\", "C"}}) {
    S.RestoreSource.clear();
    host.Type(c.typed);
    host.Key(kF1);  // help comes and goes, the text stays
    host.Key(kEsc);
    host.Key(c.accept);
    ASSERT_TRUE(AskRestoreSource());
    EXPECT_EQ(S.RestoreSource, c.source);
    EXPECT_EQ(S.TargetDrive, c.drive);
  }
  EXPECT_NE(ScreenText().find("Preparing to restore files"), std::string::npos);
  EXPECT_NE(ScreenText().find("Backup source"), std::string::npos);
  // Leaving by either key must not store the typed x.
  for (const std::string& leave : {kEsc, AltKey('Q')}) {
    S.RestoreSource.clear();
    host.Type("x");
    host.Key(leave);
    EXPECT_FALSE(AskRestoreSource());
    EXPECT_EQ(S.RestoreSource, "");
  }
}

TEST_F(CatalogueTest, SourceDialogButtons) {
  auto click = [&](int column) {
    const ButtonRect r = ButtonRectangle(column, 25, 8);
    host.Key("");  // a pass with the button up first
    // The callback runs after click has returned, so it holds its own copy of r; a reference would
    // dangle. The press is queued and the resting state is set to released, so the button goes
    // down and comes up at one spot.
    host.Then([=, this] {
      host.QueueMouse({r.x1 + 5, r.y1 + 5, true});
      host.SetMouse(r.x1 + 5, r.y1 + 5, false);
    });
    host.Key("");  // one pass each
  };
  click(20);  // Ok
  EXPECT_TRUE(AskRestoreSource());
  click(36);  // Help, closed with Esc, then Quit
  host.Key(kEsc);
  click(52);
  EXPECT_FALSE(AskRestoreSource());
}

TEST_F(CatalogueTest, ReloadListReadsTheNextDiskWithoutAskingAgain) {
  WriteCatalogue({"C:\\ONE.TXT", "ONE.TXT"});
  WriteStored("ONE.TXT", "one", testing::LocalTime(1997, 1, 1));
  // The whole session is queued before RestoreFiles starts. Disk 2 must be in the drive before
  // Alt+L is read, and the second callback sees the list that key loaded.
  host.Key(kEnter);  // the default source
  host.Then([&] {
    EXPECT_EQ(S.RestoreList.Size(), 1);
    InsertDisk('A', 2);
    WriteCatalogue({"C:\\TWO.TXT", "TWO.TXT", "C:\\THREE.TXT", "THREE.TXT"}, 2);
  });
  host.Key(AltKey('L'));
  host.Then([&] {
    ASSERT_EQ(S.RestoreList.Size(), 2);
    EXPECT_EQ(S.RestoreList(1).OriginalPath, "C:\\TWO.TXT");
    EXPECT_EQ(RowText(3).substr(4, 10), "C:\\TWO.TXT");
  });
  host.Key(kEsc);
  RestoreFiles();
  EXPECT_EQ(S.RestoreSource, "A:\\");
}

}  // namespace
}  // namespace corvane

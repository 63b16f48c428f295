/*
 * Runs the backup dialog on a fake host and checks its layout, the way it closes and the state it
 * leaves in the BackupDialog. Input is queued first, because RunBackupDialog returns only once a
 * key or a button ends the dialog; each queue therefore finishes with such an input. Checks that
 * need the dialog on screen are queued too, as callbacks between the keys.
 */
#include "backup/backup_dialog.h"

#include <gtest/gtest.h>

#include "operations.h"
#include "support/fake_host.h"
#include "ui/buttons.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::FakeHost;
using testing::RowText;

// A click on the button of row 25 that starts at this column.
void ClickButton(FakeHost& host, int column) {
  ButtonRect r = ButtonRectangle(column, 25, 8);
  int x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
  // The callback runs after this function has returned, so the point is captured by value. The
  // host is captured by reference and must outlive the run.
  host.Then([&host, x, y] {
    // The button is down for two queued readings and then up at the same point, which makes a
    // complete click.
    host.QueueMouse({x, y, true});
    host.QueueMouse({x, y, true});
    host.SetMouse(x, y, false);
  });
}

TEST(BackupDialog, DefaultsAndLayout) {
  FakeHost host;  // its clock stands at 1 January 1997, midday
  BackupDialog d = DefaultBackupDialog();
  EXPECT_EQ(d.texts, (std::vector<std::string>{"C:\\", "*.*", "01-01-1997", "A:\\"}));
  EXPECT_EQ(d.current, 1);
  ASSERT_EQ(d.options.size(), 4u);
  // The options are not in screen order: the first one, at table row 15, is the F6 box, and the
  // second, at row 13, is the F5 box above it.
  const int rows[] = {15, 13, 17, 19};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.options[i].column, 24);
    EXPECT_EQ(d.options[i].row, rows[i]);
    EXPECT_EQ(d.options[i].length, static_cast<int>(d.optionLabels[i].size()));
    EXPECT_EQ(d.options[i].state, -1);
  }
  // A check box's label stands in the text row below its table row.
  host.Then([] {
    EXPECT_EQ(RowText(2), std::string(26, ' ') + "Preparing to back up files");
    // Offsets into the row's text count from 0, so offset 3 is screen column 4.
    EXPECT_EQ(RowText(5).substr(3, 18), "Starting Directory");
    EXPECT_EQ(RowText(7).substr(12, 9), "File Mask");
    EXPECT_EQ(RowText(9).substr(12, 9), "Save date");
    EXPECT_EQ(RowText(11).substr(9, 11), "Destination");
    EXPECT_NE(RowText(14).find("Search all subdirectories (F5)"), std::string::npos);
    EXPECT_NE(RowText(16).find("Verify each file before copying (F6)"), std::string::npos);
    EXPECT_NE(RowText(18).find("Lock out TEMP directories (F7)"), std::string::npos);
    EXPECT_NE(RowText(20).find("Lock out BAK files (F8)"), std::string::npos);
    std::string buttons = RowText(25);
    EXPECT_NE(buttons.find("Ok"), std::string::npos);
    EXPECT_LT(buttons.find("Help"), buttons.find("Quit"));
  });
  host.Key(kEsc);
  EXPECT_EQ(RunBackupDialog(d), DialogEnd::Quit);
  EXPECT_EQ(M.screen.pointerLevel, 0);
}

TEST(BackupDialog, FunctionKeysInvertTheirOwnBoxAndTabCyclesTheFields) {
  FakeHost host;
  BackupDialog d = DefaultBackupDialog();
  // A function key switches its box between -1 and 0, so an even number of presses leaves it at
  // -1. Five Tabs from field 1 go through 2, 3, 4 and 1 to 2, since there are four fields.
  for (const std::string& k : {kF5, kF6, kF7, kF7, kF8, kF5, kF5, kTab, kTab, kTab, kTab, kTab})
    host.Key(k);
  host.Key(kEnter);
  EXPECT_EQ(RunBackupDialog(d), DialogEnd::Ok);
  // F5 three times, F6 once, F7 twice, F8 once.
  EXPECT_EQ(d.options[0].state, 0);
  EXPECT_EQ(d.options[1].state, 0);
  EXPECT_EQ(d.options[2].state, -1);
  EXPECT_EQ(d.options[3].state, 0);
  EXPECT_EQ(d.current, 2);
}

TEST(BackupDialog, QuitKeysAndTheQuitButtonEndIt) {
  for (int way = 0; way < 3; ++way) {
    FakeHost host;
    BackupDialog d = DefaultBackupDialog();
    if (way == 0) host.Key(kEsc);
    if (way == 1) host.Key(AltKey('Q'));
    if (way == 2) {
      // Column 52 is where the Quit button starts; the Ok button starts at column 20.
      ClickButton(host, 52);
    }
    EXPECT_EQ(RunBackupDialog(d), DialogEnd::Quit) << way;
  }
}

TEST(BackupDialog, OkButtonAndAltOCloseIt) {
  for (int way = 0; way < 2; ++way) {
    FakeHost host;
    BackupDialog d = DefaultBackupDialog();
    if (way == 0) host.Key(AltKey('O'));
    if (way == 1) {
      ClickButton(host, 20);
    }
    EXPECT_EQ(RunBackupDialog(d), DialogEnd::Ok) << way;
  }
}

TEST(BackupDialog, HelpOpensOverTheDialogAndTheDialogGoesOn) {
  for (const std::string& key : {kF1, AltKey('H')}) {
    FakeHost host;
    BackupDialog d = DefaultBackupDialog();
    std::vector<std::uint8_t> before, after;
    // The vectors are captured by reference, which works because both callbacks run before
    // RunBackupDialog returns.
    host.Then([&] { before = testing::Pixels(); });
    host.Key(key);
    host.Key(kEsc);  // closes the viewer
    host.Then([&] { after = testing::Pixels(); });
    host.Key(kEsc);  // quits the dialog
    EXPECT_EQ(RunBackupDialog(d), DialogEnd::Quit);
    // Equal pixels mean that closing the viewer put back everything it had covered.
    EXPECT_EQ(before, after);
    EXPECT_EQ(host.waitingPolls, 3);  // the first Esc went to the viewer
  }
}

}  // namespace
}  // namespace corvane

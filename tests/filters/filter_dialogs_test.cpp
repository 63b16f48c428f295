// The two filter dialogs driven through their keys, with the screen read back.
#include <gmock/gmock.h>

#include <algorithm>

#include "filters/filter_fixture.h"
#include "host/text_capture.h"
#include "operations.h"
#include "support/headless.h"
#include "ui/input.h"

namespace corvane {
namespace {

using AddFilterDialog = FilterFixture;
using RemoveFilterDialog = FilterFixture;
using ::testing::HasSubstr;

// Screen rows are numbered from 1, as in the dialogs, while the captured lines start at 0.
std::string Row(int row) {
  return ScreenText(M.screen)[row - 1];
}

// The text of a list row: columns 5 to 69, inside the frame, trailing blanks removed.
std::string ListRow(int row) {
  std::string text;
  for (int column = 5; column <= 69; ++column)
    text += static_cast<char>(CellCharacter(M.screen, row, column));
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The brightest colour in the text cells of a list row: 15 for the selected entry.
int RowColour(int row) {
  // Rows are 16 pixels high, so row 4 covers y 48 to 63. The highest colour number wins, which
  // picks out the text over its background.
  int colour = 0;
  for (int y = (row - 1) * 16; y < row * 16; ++y)
    for (int x = 32; x < 300; ++x) colour = std::max<int>(colour, M.screen.At(x, y));
  return colour;
}

// Gives each test four candidates, in sorted order C:\, C:\DOS, C:\DOS\UTIL and C:\TEMP. The list
// starts on row 3, so C:\DOS is on row 4 and C:\TEMP on row 6.
class AddFilterTree : public AddFilterDialog {
 protected:
  void SetUp() override {
    AddFilterDialog::SetUp();
    MakeDirs({"DOS/UTIL", "TEMP"});
    Mount();
  }
};

TEST_F(AddFilterTree, CountsTheDirectoriesThenListsThemSorted) {
  // Five empty polls carry the scan to its end, so the Esc lands in the sort and the count stays
  // on the screen to be read. If the scan polled more often, the Esc would stop the scan instead.
  for (int i = 0; i < 5; ++i) host_.BusyKey("");  // the scan's polls
  host_.BusyKey(kEsc);                            // the first poll of the sort
  host_.Key(kEnter);
  AddFilter(S.MouseFlag);
  EXPECT_EQ(Row(4), std::string(29, ' ') + " 4 directories found.");
  EXPECT_THAT(Row(5), HasSubstr("Sorting directory list."));

  std::vector<std::string> rows;
  host_.Key(kEnter);
  host_.Then([&] {
    // Row 7 is read as well, to show that nothing follows the fourth entry.
    for (int r = 3; r <= 7; ++r) rows.push_back(ListRow(r));
  });
  host_.Key(kEsc);
  AddFilter(S.MouseFlag);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows, (std::vector<std::string>{"C:\\", "C:\\DOS", "C:\\DOS\\UTIL", "C:\\TEMP", ""}));
  EXPECT_THAT(Row(1), HasSubstr("Select directories to filter out of backup procedure."));
}

// End selects the last entry, C:\TEMP on row 6. Once added it must be in the file and in memory,
// and row 6 must be blank while the dialog is still open.
TEST_F(AddFilterTree, AddingAppendsToTheFileAndLeavesTheList) {
  std::vector<std::string> rows;
  host_.Key(kEnter);
  host_.Key(kEnd);
  host_.Key(kEnter);  // adds C:\TEMP
  host_.Then([&] {
    for (int r = 3; r <= 6; ++r) rows.push_back(ListRow(r));
  });
  host_.Key(kEsc);
  AddFilter(S.MouseFlag);
  EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), "C:\\TEMP\r\n");
  EXPECT_EQ(S.FilterList(1), "C:\\TEMP");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows, (std::vector<std::string>{"C:\\", "C:\\DOS", "C:\\DOS\\UTIL", ""}));
}

// Both C:\DOS and C:\DOS\UTIL have a top-level name starting with D. The first key goes to row 4,
// and the repeat, in the other case, must stay there instead of going on to row 5.
TEST_F(AddFilterTree, LetterJumpsByTheTopLevelNameAndDoesNotMoveOnARepeat) {
  int afterFirst = -1, afterSecond = -1;
  host_.Key(kEnter);
  host_.Key("d");
  host_.Then([&] { afterFirst = RowColour(4); });
  host_.Key("D");
  host_.Then([&] { afterSecond = RowColour(4); });
  host_.Key(kEnter);  // adds the selection
  host_.Key(kEsc);
  AddFilter(S.MouseFlag);
  EXPECT_EQ(afterFirst, 15);
  EXPECT_EQ(afterSecond, 15);
  EXPECT_EQ(S.FilterList(1), "C:\\DOS");
}

TEST_F(AddFilterTree, TypedDirectoryIsUpperCasedAndLosesItsTrailingBackslash) {
  host_.Type("\b\b\bc:\\dos\\");
  host_.Key(kEnter);
  host_.Key(kEnter);  // adds C:\DOS
  // The scan from C:\DOS finds only two directories, so this key empties the list and no Esc is
  // needed to leave.
  host_.Key(kEnter);  // adds C:\DOS\UTIL, the last one: Add Filter ends
  AddFilter(S.MouseFlag);
  EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), "C:\\DOS\r\nC:\\DOS\\UTIL\r\n");
}

TEST_F(AddFilterTree, InvalidDirectoryIsNamedAndTheDialogStartsAgain) {
  std::string box, fieldAfter;
  host_.Type("\b\b\bC:\\NOPE");
  host_.Key(kEnter);
  // The box has to be read here, before the next Enter closes it.
  host_.Then([&] { box = Row(15) + "|" + Row(16); });
  host_.Key(kEnter);
  host_.Then([&] { fieldAfter = Row(5); });
  host_.Key(kEsc);
  AddFilter(S.MouseFlag);
  EXPECT_THAT(box, HasSubstr("Error!"));
  EXPECT_THAT(box, HasSubstr("C:\\NOPE is not a valid directory."));
  EXPECT_THAT(fieldAfter, HasSubstr("Starting Directory"));
  // The field is back at its default with the cursor after it; the rejected text is not kept.
  EXPECT_THAT(fieldAfter, HasSubstr("C:\\_"));
}

TEST_F(AddFilterTree, EverythingFilteredAlreadySaysSo) {
  SetFilters({"C:\\", "C:\\DOS", "C:\\DOS\\UTIL", "C:\\TEMP"});
  std::string box;
  host_.Key(kEnter);
  host_.Then([&] { box = Row(14) + Row(15) + Row(16); });
  host_.Key(kEnter);
  AddFilter(S.MouseFlag);
  EXPECT_THAT(box, HasSubstr("No directories found in this search path or"));
}

// A path longer than the window shows its last 63 characters from the first drawing
// on, inside the frame, as every redraw shows it; adding it adds the whole path.
TEST_F(AddFilterDialog, ALongPathStaysInsideTheWindow) {
  // Nine names of eight letters give a path of 3 + 72 + 8 = 83 characters. The window drops the
  // first 20, so the row begins with the backslash before CCCCCCCC.
  const std::string deep =
      "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HHHHHHHH/IIIIIIII";
  MakeDirs({deep.c_str()});
  Mount();
  std::string path = "C:\\" + deep;
  std::replace(path.begin(), path.end(), '/', '\\');
  std::vector<std::uint8_t> opened;
  std::string lastRow, belowIt;
  host_.Key(kEnter);
  host_.Then([&] {
    opened = testing::Pixels();
    lastRow = ListRow(12);
    belowIt = Row(13);
  });
  host_.Key(kEnd);
  host_.Key(kHome);
  // End and Home bring the selection back to the first entry, so the redrawn screen must equal the
  // first drawing pixel for pixel.
  host_.Then([&] { EXPECT_EQ(testing::Pixels(), opened); });
  host_.Key(kEnd);
  host_.Key(kEnter);  // adds the deepest directory
  host_.Key(kEsc);
  AddFilter(S.MouseFlag);
  EXPECT_EQ(lastRow, path.substr(path.size() - 63));
  EXPECT_EQ(belowIt.find('I'), std::string::npos);  // nothing ran on into the next row
  EXPECT_EQ(S.FilterList(1), path);
}

TEST_F(AddFilterDialog, AFullListRefusesToStart) {
  Mount();
  for (int i = 1; i <= kFilterCapacity; ++i) S.FilterList(i) = "C:\\D" + std::to_string(i);
  std::string box;
  // Queued ahead of any key, because the refusal appears at once in place of the starting
  // directory field.
  host_.Then([&] { box = Row(15) + Row(16); });
  host_.Key(kEnter);
  AddFilter(S.MouseFlag);
  EXPECT_THAT(box, HasSubstr("Sorry, you have reached the maximum"));
}

// The file and the list in memory start with the same three entries. Down selects C:\B on row 4;
// after its removal C:\C moves up into that row and is drawn as selected.
TEST_F(RemoveFilterDialog, RemovingRewritesTheFileAndSelectsTheNextEntry) {
  Mount();
  WriteHostFile("SKIPDIR.DAT", "C:\\A\r\nC:\\B\r\nC:\\C\r\n");
  SetFilters({"C:\\A", "C:\\B", "C:\\C"});
  std::string row4;
  int colour = 0;
  host_.Key(kDown);
  host_.Key(kEnter);
  host_.Then([&] {
    row4 = ListRow(4);
    colour = RowColour(4);
  });
  host_.Key(kEsc);
  RemoveFilter(S.MouseFlag);
  EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), "C:\\A\r\nC:\\C\r\n");
  EXPECT_EQ(row4, "C:\\C");
  EXPECT_EQ(colour, 15);
  EXPECT_THAT(Row(1), HasSubstr("Select directories to remove from filter list."));
}

// With 25 entries and the last one selected, five rows lie above the window. Closing help draws
// the thumb for that 5 instead of for the selection, and the next move puts it back in step with
// the selection. Colour 0 is read where the thumb is, 7 on the bare bar.
TEST_F(RemoveFilterDialog, HelpPutsTheThumbByTheRowsAboveTheWindowUntilTheSelectionMoves) {
  Mount();
  for (int i = 1; i <= 25; ++i) S.FilterList(i) = "C:\\D" + std::to_string(i);
  // Thumb x 580..596 on the bar at column 74, row 2, height 22.
  auto face = [](int y) { return M.screen.At(588, y); };
  int atFive = -1, atSelection = -1, movedOn = -1;
  host_.Key(kEnd);
  host_.Key(kF1);
  host_.Key(kEsc);  // closes help
  host_.Then([&] {
    atFive = face(102);       // value 5 of 0..24: thumb y 98..107
    atSelection = face(343);  // value 25 of 1..25 would be y 339..348
  });
  host_.Key(kUp);
  host_.Then([&] { movedOn = face(330); });  // value 24 of 1..25: y 326..335
  host_.Key(kEsc);
  RemoveFilter(S.MouseFlag);
  EXPECT_EQ(atFive, 0);
  EXPECT_EQ(atSelection, 7);
  EXPECT_EQ(movedOn, 0);
}

TEST(RemoveFilterMenu, RemovingTheOnlyEntryEndsAndTheMenuThenHasNothingToRemove) {
  testing::TempFolder dir;
  std::filesystem::create_directories(dir / "C");
  { std::ofstream(dir / "C" / "SKIPDIR.DAT", std::ios::binary) << "C:\\ONLY\r\n"; }
  // The first Alt+F and Enter remove the only entry, which also ends the dialog. The second Alt+F
  // brings up the message box, whose text is saved before Enter closes it, and the last Esc leaves
  // the program.
  testing::HeadlessRun run = testing::RunHeadless(dir,
                                                  "key Alt+F\n"
                                                  "key Enter\n"
                                                  "key Alt+F\n"
                                                  "text $DIR/box.txt\n"
                                                  "key Enter\n"
                                                  "key Esc\n");
  EXPECT_EQ(run.status, 0) << run.message;
  EXPECT_EQ(testing::ReadText(dir / "C" / "SKIPDIR.DAT"), "");
  EXPECT_THAT(testing::ReadText(dir / "box.txt"), HasSubstr("There are currently"));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Runs Add Filter and then a backup in one session. A filter covers the files directly in its
// directory and not those further down, so C:\DOS\A.TXT is left out while C:\DOS\UTIL\B.TXT is
// still copied.
TEST(FilterThenBackup, TheBackupLeavesOutExactlyTheFilteredDirectory) {
  testing::TempFolder dir;
  auto file = [&](const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories((dir / path).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the program starts.
    std::ofstream(dir / path, std::ios::binary) << bytes;
  };
  file("C/X.TXT", "top");
  file("C/DOS/A.TXT", "in the filtered directory");
  file("C/DOS/UTIL/B.TXT", "below it");
  testing::HeadlessRun run = testing::RunHeadless(dir,
                                                  "key Alt+A\n"
                                                  "key Enter\n"  // starting directory C:\ .
                                                  "key D\n"      // C:\DOS
                                                  "key Enter\n"  // added
                                                  "key Esc\n"
                                                  "key Alt+B\n"
                                                  "key Enter\n"  // the defaults: C:\ to A:\ .
                                                  "key a\n"      // copy all without asking
                                                  "key Esc\n");
  EXPECT_EQ(run.status, 0) << run.message;
  EXPECT_EQ(testing::ReadText(dir / "C" / "SKIPDIR.DAT"), "C:\\DOS\r\n");
  const std::string catalogue = testing::ReadText(dir / "A" / "DISK01" / "FILELIST.CRV");
  EXPECT_THAT(catalogue, HasSubstr("C:\\X.TXT\r\n"));
  EXPECT_THAT(catalogue, HasSubstr("C:\\DOS\\UTIL\\B.TXT\r\n"));
  // The bare name is enough here, since neither X.TXT nor B.TXT contains it.
  EXPECT_THAT(catalogue, ::testing::Not(HasSubstr("A.TXT")));
  // Copies sit directly in DISK01 without their source path, which is recorded in the catalogue.
  EXPECT_EQ(testing::ReadText(dir / "A" / "DISK01" / "B.TXT"), "below it");
  EXPECT_FALSE(std::filesystem::exists(dir / "A" / "DISK01" / "A.TXT"));
}

}  // namespace
}  // namespace corvane

// The main window as the headless runner shows it, and how it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <set>

#include "state.h"
#include "support/headless.h"

namespace corvane {
namespace {

using testing::HeadlessRun;
using testing::ReadText;
using testing::RunHeadless;
using testing::TempFolder;

// Columns count from 1, so a label at column 37 has 36 spaces before it. The caller works out the
// column; nothing is centred here.
std::string Centred(const std::string& label, int firstColumn) {
  return std::string(firstColumn - 1, ' ') + label;
}

TEST(MainWindowRun, TextShowsTitleBoxAndButtons) {
  TempFolder dir;
  HeadlessRun run = RunHeadless(dir, "text $DIR/screen.txt\n");
  ASSERT_EQ(run.status, 0) << run.message;
  // Index 0 stays unused so that the indices match screen rows 1 to 30. Rows without a label are
  // expected as empty lines, and no row ends in padding.
  std::vector<std::string> rows(31);
  rows[2] = Centred("╔═════════╗", 35);
  rows[3] = Centred("║ Corvane ║", 35);
  rows[4] = Centred("╚═════════╝", 35);
  rows[8] = Centred("Back up", 37);
  rows[11] = Centred("Restore", 37);
  rows[14] = Centred("Add Filter", 35);
  rows[17] = Centred("Remove Filter", 34);
  rows[20] = Centred("Help", 38);
  rows[23] = Centred("Quit", 38);
  std::string expected;
  for (int r = 1; r <= 30; ++r) expected += rows[r] + "\n";
  EXPECT_EQ(ReadText(dir / "screen.txt"), expected);
}

TEST(MainWindowRun, ShotShowsButtonsInTheirColours) {
  TempFolder dir;
  HeadlessRun run = RunHeadless(dir, "shot $DIR/screen.png\n");
  ASSERT_EQ(run.status, 0) << run.message;
  png_image image{};
  // libpng's simplified reader needs the version set and the rest of the structure zeroed before
  // the first call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "screen.png").c_str()));
  image.format = PNG_FORMAT_GRAY;  // the main window is all greys
  std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr));
  // The grey format has one byte per pixel and the rows are packed without padding, so a row of
  // the 640-pixel screen takes 640 bytes.
  auto at = [&](int x, int y) { return int(grey[y * 640 + x]); };
  const int background = 162, black = 0, darkGrey = 85, white = 255;
  EXPECT_EQ(at(0, 0), background);
  // The Quit button (column 32, row 23, width 17): outline, bevel, face.
  const int x1 = 32 * 8 - 13, y1 = 23 * 16 - 21, x2 = 49 * 8 - 3, y2 = 23 * 16 + 2;
  // The corners work out as 243,347 and 389,370. The light bevel lies inside the top left corner
  // and the dark one inside the bottom right, while the face has the same grey as the background.
  EXPECT_EQ(at(x1 - 1, y1), background);
  EXPECT_EQ(at(x1, y1), darkGrey);
  EXPECT_EQ(at(x2, y2), darkGrey);
  EXPECT_EQ(at(x1 + 1, y1 + 1), white);
  EXPECT_EQ(at(x2 - 1, y2 - 1), darkGrey);
  EXPECT_EQ(at(x1 + 4, y1 + 4), background);
  // Its white hotkey Q and its black label: the Q cell (column 38) holds white only,
  // the u next to it black only.
  std::set<int> q, u;
  // Text row 23 covers pixel rows 352 to 367, and the cell of column 38 starts at x = 37 * 8 =
  // 296.
  for (int y = 22 * 16; y < 23 * 16; ++y)
    for (int x = 0; x < 8; ++x) {
      q.insert(at(37 * 8 + x, y));
      u.insert(at(38 * 8 + x, y));
    }
  // Comparing whole sets demands that both colours occur in the cell and that no third one does.
  EXPECT_EQ(q, (std::set<int>{background, white}));
  EXPECT_EQ(u, (std::set<int>{background, black}));
}

TEST(MainWindowRun, EscAltQAndAClickOnQuitEndOnTheTextScreen) {
  // The click at 300,360 falls inside the Quit button, which spans 243 to 389 across and 347 to
  // 370 down.
  for (const char* script : {"key Esc\n", "key Alt+Q\n", "click 300 360\n"}) {
    TempFolder dir;
    HeadlessRun run = RunHeadless(dir, script);
    EXPECT_EQ(run.status, 0) << script << run.message;
    EXPECT_FALSE(M.screen.graphics) << script;
    EXPECT_EQ(M.screen.palette, DefaultPalette()) << script;
  }
}

TEST(MainWindowRun, OtherKeysAndClicksBesideTheButtonsDoNothing) {
  TempFolder dir;
  // The typed q and b are plain letters: Quit answers to Alt+Q, not to the letter alone.
  HeadlessRun run = RunHeadless(dir,
                                "shot $DIR/before.png\n"
                                "type qzb 1\n"
                                "key Enter\nkey Tab\nkey F2\nkey F10\nkey Down\nkey Alt+X\n"
                                "click 100 100\n"
                                "click 243 358\n"  // on the Quit button's outline
                                "shot $DIR/after.png\n");
  ASSERT_EQ(run.status, 0) << run.message;
  EXPECT_TRUE(M.screen.graphics);
  std::string before = ReadText(dir / "before.png");
  // Two empty files would compare equal, so the first picture must hold something.
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(before, ReadText(dir / "after.png"));
}

}  // namespace
}  // namespace corvane

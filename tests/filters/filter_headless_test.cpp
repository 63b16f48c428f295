// Add Filter, then a backup that honours the new filter, as one whole-program run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/headless.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Lines;
using ::testing::Not;
using testing::ReadText;
using testing::RunHeadless;
using testing::TempFolder;

// The list rows 3 to 7 without the window's frame and the blanks around them.
std::vector<std::string> ListRows(const std::string& screen) {
  std::vector<std::string> lines = Lines(screen), rows;
  for (int row = 3; row <= 7; ++row) {
    std::string text;
    if (lines.size() >= std::size_t(row))
      for (char c : lines[row - 1])
        if (static_cast<unsigned char>(c) < 0x80) text += c;  // the frame is not ASCII
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    rows.push_back(text);
  }
  return rows;
}

TEST(FilterHeadless, AddedDirectoryIsLeftOutOfTheNextBackupButNotItsSubdirectories) {
  TempFolder dir;
  for (const char* file : {"C/R.TXT", "C/DATA/D.TXT", "C/DATA/SUB/S.TXT", "C/KEEP/K.TXT"}) {
    fs::create_directories((dir / file).parent_path());
    std::ofstream(dir / file, std::ios::binary) << file << "\r\n";
  }
  fs::create_directories(dir / "D" / "BK");
  fs::create_directories(dir / "A");
  // The clock's today lies before the files' dates, so the default save date takes
  // them all; F6 turns the "Copy " question off.
  testing::HeadlessRun run =
      RunHeadless(dir,
                  "clock 2020-01-01 12:00:00\n"
                  "key Alt+A\n"
                  "key Enter\n"
                  "text $DIR/list.txt\n"
                  "key d\n"
                  "key D\n"
                  "key Enter\n"
                  "text $DIR/added.txt\n"
                  "key Esc\n"
                  "key Alt+B\n"
                  "key F6\n"
                  "key Tab\nkey Tab\nkey Tab\n"
                  "key Backspace\nkey Backspace\nkey Backspace\n"
                  "type D:\\BK\n"
                  "key Enter\n"
                  "text $DIR/main.txt\n",
                  {"--drive", "C=$DIR/C", "--drive", "D=$DIR/D", "--floppy", "A=$DIR/A"});
  ASSERT_EQ(run.status, 0) << run.message;
  EXPECT_THAT(ListRows(ReadText(dir / "list.txt")),
              ElementsAre("C:\\", "C:\\DATA", "C:\\DATA\\SUB", "C:\\KEEP", ""));
  EXPECT_THAT(ListRows(ReadText(dir / "added.txt")),
              ElementsAre("C:\\", "C:\\DATA\\SUB", "C:\\KEEP", "", ""));
  EXPECT_EQ(ReadText(dir / "C" / "SKIPDIR.DAT"), "C:\\DATA\r\n");
  EXPECT_THAT(ReadText(dir / "main.txt"), HasSubstr("Remove Filter"));

  const std::string catalogue = ReadText(dir / "D" / "BK" / "FILELIST.CRV");
  for (const char* kept : {"C:\\R.TXT\r\n", "C:\\DATA\\SUB\\S.TXT\r\n", "C:\\KEEP\\K.TXT\r\n"})
    EXPECT_THAT(catalogue, HasSubstr(kept));
  EXPECT_THAT(catalogue, Not(HasSubstr("D.TXT")));
  EXPECT_TRUE(fs::exists(dir / "D" / "BK" / "S.TXT"));
  EXPECT_FALSE(fs::exists(dir / "D" / "BK" / "D.TXT"));
}

}  // namespace
}  // namespace corvane

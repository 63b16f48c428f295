/*
 * Checks that adding, removing and loading directory filters keep the list in S.FilterList and the
 * file SKIPDIR.DAT in step. A test mounts its folder as C:, prepares the file and the list, calls
 * AppendFilterEntry, RemoveFilterEntry or LoadFilterList, then compares list slots and raw file
 * bytes. File and list are prepared separately, so a test can make them differ on purpose. Keys
 * that answer a message box are queued before the call that shows it.
 */
#include "filters/filter_file.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "filters/filter_fixture.h"
#include "shell/shell.h"
#include "ui/input.h"

namespace corvane {
namespace {

using FilterFile = FilterFixture;

TEST_F(FilterFile, FirstAdditionCreatesTheFileWithOneLine) {
  Mount();
  EXPECT_EQ(AppendFilterEntry("C:\\TEMP"), FilterChange::Done);
  EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), "C:\\TEMP\r\n");
  EXPECT_EQ(S.FilterList(1), "C:\\TEMP");
  EXPECT_EQ(FilterCount(), 1);
}

TEST_F(FilterFile, AdditionKeepsEveryLineTheFileHad) {
  Mount();
  std::string lines;
  for (int i = 1; i <= 205; ++i) lines += "C:\\D" + std::to_string(i) + "\r\n";
  WriteHostFile("SKIPDIR.DAT", lines);
  for (int i = 1; i <= 199; ++i) S.FilterList(i) = "C:\\D" + std::to_string(i);
  EXPECT_EQ(AppendFilterEntry("C:\\NEW"), FilterChange::Done);
  EXPECT_EQ(S.FilterList(200), "C:\\NEW");
  EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), lines + "C:\\NEW\r\n");
  // Slot 200 is now taken, so the next addition is refused and the file stays unchanged.
  EXPECT_EQ(AppendFilterEntry("C:\\MORE"), FilterChange::ListFull);
  EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), lines + "C:\\NEW\r\n");
}

TEST_F(FilterFile, RemovalRewritesTheFileInOrder) {
  Mount();
  WriteHostFile("SKIPDIR.DAT", "C:\\A\r\nC:\\B\r\nC:\\C\r\n");
  SetFilters({"C:\\A", "C:\\B", "C:\\C"});
  EXPECT_EQ(RemoveFilterEntry(2), FilterChange::Done);
  EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), "C:\\A\r\nC:\\C\r\n");
  EXPECT_EQ(S.FilterList(2), "C:\\C");
  EXPECT_TRUE(S.FilterList(3).empty());
  EXPECT_EQ(RemoveFilterEntry(1), FilterChange::Done);
  // The removal before moved C:\C up into slot 1, so the same index now takes the last entry.
  EXPECT_EQ(RemoveFilterEntry(1), FilterChange::Done);
  EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), "");
  EXPECT_EQ(FilterCount(), 0);
}

TEST_F(FilterFile, RemovalDropsEntriesBeyondTheWorkingLimitFromTheFile) {
  Mount();
  std::string lines;
  for (int i = 1; i <= 201; ++i) {
    lines += "C:\\D" + std::to_string(i) + "\r\n";
    S.FilterList(i) = "C:\\D" + std::to_string(i);
  }
  WriteHostFile("SKIPDIR.DAT", lines);
  EXPECT_EQ(RemoveFilterEntry(1), FilterChange::Done);
  std::string file = ReadHostFile("SKIPDIR.DAT");
  // Of the 201 entries the first 200 count, and one of those is removed: 199 lines. Entry 201 does
  // not move up into the freed place, or there would be 200.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 199);
}

TEST_F(FilterFile, AFileThatCannotBeWrittenLeavesListAndFileAsTheyWere) {
  WriteHostFile("SKIPDIR.DAT", "C:\\A\r\nC:\\B\r\n");
  Mount(/*readOnly=*/true);
  SetFilters({"C:\\A", "C:\\B"});
  std::string box;
  // Queued ahead of the Enter that closes the box, so the rows are captured while its text is
  // still on the screen.
  host_.Then([&] { box = ScreenRows(); });
  host_.Key(kEnter);  // the box that says so
  EXPECT_EQ(AppendFilterEntry("C:\\C"), FilterChange::NotSaved);
  EXPECT_THAT(box, ::testing::HasSubstr("Unable to save the filter list in SkipDir.dat."));
  EXPECT_TRUE(S.FilterList(3).empty());
  host_.Key(kEnter);
  EXPECT_EQ(RemoveFilterEntry(1), FilterChange::NotSaved);
  EXPECT_EQ(S.FilterList(1), "C:\\A");
  EXPECT_EQ(S.FilterList(2), "C:\\B");
  EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), "C:\\A\r\nC:\\B\r\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "SKIPDIR.NEW"));
}

TEST_F(FilterFile, TheRewriteLeavesEveryOtherFileAsItIs) {
  Mount();
  WriteHostFile("SKIPDIR.DAT", "C:\\A\r\nC:\\B\r\n");
  WriteHostFile("SKIPDIR.NEW", "the user's own");
  SetFilters({"C:\\A", "C:\\B"});
  EXPECT_EQ(RemoveFilterEntry(1), FilterChange::Done);
  EXPECT_EQ(AppendFilterEntry("C:\\C"), FilterChange::Done);
  EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), "C:\\B\r\nC:\\C\r\n");
  EXPECT_EQ(ReadHostFile("SKIPDIR.NEW"), "the user's own");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root_))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order. The exact list of names also shows that no working
  // file is left behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SKIPDIR.DAT", "SKIPDIR.NEW"}));
}

// What could not be read of the file would be lost by a rewrite from the part read: at
// the load, at an addition or at a removal, the file stays as it is.
TEST_F(FilterFile, AFileReadOnlyInPartIsNeverRewritten) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> loaded;
    bool whole;  // read to its end: the empty line goes
  };
  // The empty line in each file is the telltale: a load that reads to the end drops it, so its
  // survival shows that nothing was rewritten. The first literal is split after \x1a because a
  // following C would be taken as another hex digit.
  const Case cases[] = {
      {"Ctrl+Z before the end",
       "C:\\A\r\n\r\nC:\\B\r\n\x1a"
       "C:\\C\r\n",
       {"C:\\A", "C:\\B"},
       false},
      {"over-long line", "C:\\A\r\n\r\n" + std::string(40000, 'x') + "\r\n", {"C:\\A"}, false},
      {"Ctrl+Z at the end", "C:\\A\r\n\r\nC:\\B\r\n\x1a", {"C:\\A", "C:\\B"}, true},
  };
  Mount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from an empty list, so that no entry of the case before can pass for a loaded one.
    S = State{};
    WriteHostFile("SKIPDIR.DAT", c.file);
    for (int box = 0; box < 3; ++box) host_.Key(kEnter);  // each box that tells of it
    LoadFilterList();
    for (std::size_t i = 0; i < c.loaded.size(); ++i) EXPECT_EQ(S.FilterList(i + 1), c.loaded[i]);
    if (c.whole) {
      EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), "C:\\A\r\nC:\\B\r\n");
      continue;
    }
    EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), c.file);
    EXPECT_EQ(AppendFilterEntry("C:\\NEW"), FilterChange::NotSaved);
    EXPECT_EQ(RemoveFilterEntry(1), FilterChange::NotSaved);
    EXPECT_EQ(ReadHostFile("SKIPDIR.DAT"), c.file);
    EXPECT_EQ(S.FilterList(1), "C:\\A");
  }
}

}  // namespace
}  // namespace corvane

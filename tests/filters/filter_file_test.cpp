#include "filters/filter_file.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "filters/filter_fixture.h"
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
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 199);
}

TEST_F(FilterFile, AFileThatCannotBeWrittenLeavesListAndFileAsTheyWere) {
  WriteHostFile("SKIPDIR.DAT", "C:\\A\r\nC:\\B\r\n");
  Mount(/*readOnly=*/true);
  SetFilters({"C:\\A", "C:\\B"});
  std::string box;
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

}  // namespace
}  // namespace corvane

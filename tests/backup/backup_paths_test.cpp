#include <gtest/gtest.h>

#include "backup/backup.h"
#include "backup/scan.h"
#include "state.h"

namespace corvane {
namespace {

TEST(BackupPaths, CollapseBackslashes) {
  EXPECT_EQ(CollapseBackslashes("C:\\\\\\*.*"), "C:\\*.*");
  EXPECT_EQ(CollapseBackslashes("\\\\DOS\\\\UTIL\\"), "\\DOS\\UTIL\\");
  EXPECT_EQ(CollapseBackslashes(""), "");
  EXPECT_EQ(CollapseBackslashes("A:\\B"), "A:\\B");
}

TEST(BackupPaths, EntryFormsBelowTheRoot) {
  EXPECT_EQ(FirstEntryForm("\\"), "\\");
  EXPECT_EQ(FirstEntryForm("\\DOS"), "DOS");
  EXPECT_EQ(FirstEntryForm("\\DOS\\"), "DOS\\");
  EXPECT_EQ(FirstEntryForm("DOS"), "DOS");
  EXPECT_EQ(FirstEntryForm(""), "");
  EXPECT_EQ(SubdirEntryForm("\\", "DOS"), "\\DOS");  // the first level keeps one
  EXPECT_EQ(SubdirEntryForm("\\DOS", "UTIL"), "DOS\\UTIL");
  EXPECT_EQ(SubdirEntryForm("DOS", "UTIL"), "DOS\\UTIL");
  EXPECT_EQ(SubdirEntryForm("DOS\\", "UTIL"), "DOS\\UTIL");
  EXPECT_EQ(SubdirEntryForm("", "DOS"), "DOS");
}

TEST(BackupPaths, EntryAndFilterPaths) {
  S = State{};
  S.DirTable = Table<std::string>(kDirLimit);
  S.DirTable(1) = "\\";
  S.DirTable(2) = "\\DOS";
  S.DirTable(3) = "DOS\\UTIL";
  S.DirTable(4) = "";
  S.SourceDrive = "C:";
  EXPECT_EQ(EntryPath(1, "*.*"), "C:\\*.*");
  EXPECT_EQ(EntryPath(2, "EDIT.COM"), "C:\\DOS\\EDIT.COM");
  EXPECT_EQ(EntryPath(3, "*.TXT"), "C:\\DOS\\UTIL\\*.TXT");
  EXPECT_EQ(EntryPath(4, "*.*"), "C:\\*.*");
  EXPECT_EQ(FilterPath(1), "C:\\");
  EXPECT_EQ(FilterPath(2), "C:\\DOS");
  EXPECT_EQ(FilterPath(3), "C:\\DOS\\UTIL");
  S.SourceDrive = "";
  EXPECT_EQ(EntryPath(2, "EDIT.COM"), "\\DOS\\EDIT.COM");
  EXPECT_EQ(FilterPath(3), "\\DOS\\UTIL");
}

}  // namespace
}  // namespace corvane

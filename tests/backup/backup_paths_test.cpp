/*
 * Checks the string helpers that build DOS paths for a backup, by table-like examples and by 500
 * generated ones. CollapseBackslashes is the base rule: the last test uses it to work out what
 * EntryPath must return. The tests that call EntryPath or FilterPath first reset S and size its
 * DirTable, because both take the drive and directory from there.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "backup/backup.h"
#include "backup/scan.h"
#include "state.h"

namespace corvane {
namespace {

TEST(BackupPaths, CollapseBackslashes) {
  // The literal holds three backslashes in a row and one must remain, so a whole run is reduced
  // and not just one pair.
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
  // An empty directory would leave two backslashes between drive and name; collapsing them gives
  // the same path as the root entry.
  EXPECT_EQ(EntryPath(4, "*.*"), "C:\\*.*");
  EXPECT_EQ(FilterPath(1), "C:\\");
  EXPECT_EQ(FilterPath(2), "C:\\DOS");
  EXPECT_EQ(FilterPath(3), "C:\\DOS\\UTIL");
  S.SourceDrive = "";
  EXPECT_EQ(EntryPath(2, "EDIT.COM"), "\\DOS\\EDIT.COM");
  EXPECT_EQ(FilterPath(3), "\\DOS\\UTIL");
}

// Whatever the parts hold, the path is the parts joined by backslashes, with every
// doubled backslash reduced.
TEST(BackupPaths, AnEntryPathIsTheJoinedPartsCollapsed) {
  // The fixed seed makes each run try the same paths, so a failing round can be repeated.
  std::mt19937 random(27);
  const std::string pieces[] = {"", "\\", "\\\\", "DOS", "A.TXT", "C:", "*.*", "X\\"};
  auto some = [&] {
    std::string text;
    for (int n = std::uniform_int_distribution<int>(0, 3)(random); n > 0; --n)
      text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    return text;
  };
  S = State{};
  S.DirTable = Table<std::string>(kDirLimit);
  for (int round = 0; round < 500; ++round) {
    S.SourceDrive = some();
    S.DirTable(1) = some();
    const std::string name = some();
    // The bars show where one part ends and the next begins, which the joined path no longer
    // tells.
    SCOPED_TRACE(S.SourceDrive + "|" + S.DirTable(1) + "|" + name);
    EXPECT_EQ(EntryPath(1, name),
              CollapseBackslashes(S.SourceDrive + "\\" + S.DirTable(1) + "\\" + name));
  }
}

}  // namespace
}  // namespace corvane

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "dos/dos_fixture.h"
#include "dos/drives.h"
#include "dos/host_calls.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

// Both kinds of scratch file: nameless, and named where the host cannot do nameless.
class SafeCopyTest : public DosTest, public ::testing::WithParamInterface<bool> {
 protected:
  SafeCopyTest() { Nameless(GetParam()); }
  ~SafeCopyTest() override { sys::FailCall(0, 0); }

  void Nameless(bool nameless) {
    for (char letter : {'C', 'A'}) FindDrive(letter)->namelessScratch = nameless;
  }
  // The host names of a folder.
  std::set<std::string> Names(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host(folder)))
      names.insert(entry.path().filename());
    return names;
  }
  mode_t Mode(const std::string& relative) const {
    struct stat st {};
    EXPECT_EQ(::stat(Host(relative).c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  void Date(const std::string& relative, std::time_t when) {
    timespec times[2] = {{0, UTIME_OMIT}, {when, 250}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host(relative).c_str(), times, 0), 0);
  }
};

INSTANTIATE_TEST_SUITE_P(Scratch, SafeCopyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Nameless" : "Named"; });

TEST_P(SafeCopyTest, ReplacesWithACompleteCopyKeepingTheTargetsPermissionBits) {
  MakeFileWith("c/SRC.DAT", std::string(10000, 'n'));
  Date("c/SRC.DAT", 600000000);
  MakeFileWith("c/run-me.sh", "old");
  fs::permissions(Host("c/run-me.sh"), fs::perms(0750));
  std::string alias;
  for (std::string name = FindFile("C:\\*.SH"); !name.empty(); name = FindFile("")) alias = name;
  ASSERT_FALSE(alias.empty());
  EXPECT_EQ(SafeCopyFile("C:\\SRC.DAT", "C:\\" + alias), 0);
  EXPECT_EQ(Contents("c/run-me.sh"), std::string(10000, 'n'));
  EXPECT_EQ(Mode("c/run-me.sh"), 0750u);
  struct stat st {};
  ASSERT_EQ(::stat(Host("c/run-me.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 600000000);
  EXPECT_EQ(Names("c"), (std::set<std::string>{"SRC.DAT", "run-me.sh"}));
  // The DOS view follows at once.
  EXPECT_EQ(FindFile("C:\\" + alias), alias);
}

// Told not to replace, a copy leaves a file that is there as it was, and still makes a
// new one.
TEST_P(SafeCopyTest, WithoutReplacingAFileThatIsThereStaysAndANewOneIsMade) {
  MakeFileWith("c/SRC.DAT", "new bytes");
  MakeFileWith("c/old.dat", "old bytes");
  EXPECT_EQ(SafeCopyFile("C:\\SRC.DAT", "C:\\OLD.DAT", false), kNotNew);
  EXPECT_EQ(Contents("c/old.dat"), "old bytes");
  EXPECT_EQ(SafeCopyFile("C:\\SRC.DAT", "C:\\FRESH.DAT", false), 0);
  EXPECT_EQ(Contents("c/FRESH.DAT"), "new bytes");
  EXPECT_EQ(Names("c"), (std::set<std::string>{"FRESH.DAT", "SRC.DAT", "old.dat"}));
}

TEST_P(SafeCopyTest, ANewTargetGetsItsUpperCaseNameAndNothingElseAppears) {
  MakeFile("c/SRC.TXT", 5);
  MakeFolder("c/SUB");
  EXPECT_EQ(SafeCopyFile("C:\\SRC.TXT", "C:\\SUB\\new.txt"), 0);
  EXPECT_EQ(Names("c/SUB"), (std::set<std::string>{"NEW.TXT"}));
  EXPECT_EQ(FindFile("C:\\SUB\\NEW.TXT"), "NEW.TXT");
}

TEST_P(SafeCopyTest, WhatDosWouldRefuseChangesNothing) {
  MakeFile("c/SRC.TXT", 10);
  MakeFile("c/RO.TXT", 3);
  fs::permissions(Host("c/RO.TXT"), fs::perms::owner_read);
  MakeFolder("c/SUB");
  struct Case {
    const char* source;
    const char* target;
    int code;
  } cases[] = {
      {"C:\\SRC.TXT", "C:\\RO.TXT", -1},       {"C:\\SRC.TXT", "C:\\SUB", -1},
      {"C:\\SRC.TXT", "C:\\NODIR\\X.TXT", -1}, {"C:\\SRC.TXT", "C:\\TOOLONGNAME.TXT", -1},
      {"C:\\SRC.TXT", "C:\\src.txt", -1},      {"C:\\NOSUCH.TXT", "C:\\OUT.TXT", 2},
      {"C:\\NODIR\\F.TXT", "C:\\OUT.TXT", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(SafeCopyFile(c.source, c.target), c.code);
  }
  EXPECT_EQ(Contents("c/RO.TXT"), "xxx");
  EXPECT_EQ(Contents("c/SRC.TXT"), std::string(10, 'x'));
  EXPECT_EQ(Names("c"), (std::set<std::string>{"RO.TXT", "SRC.TXT", "SUB"}));
  EXPECT_TRUE(Names("c/SUB").empty());
}

// A floppy with room for the new copy only once the old one is gone: nothing is
// changed and the caller is told, so that it can ask before copying in place.
TEST_P(SafeCopyTest, AFloppyWithoutRoomForBothCopiesSaysSoAndChangesNothing) {
  constexpr std::size_t kCluster = 512;
  MakeFile("a/DISK01/FILL.DAT", 2000 * kCluster);
  MakeFile("a/DISK01/OLD.DAT", 500 * kCluster, 'o');
  MakeFile("c/NEW.DAT", 600 * kCluster, 'n');  // 347 free: it fits only in place
  EXPECT_EQ(SafeCopyFile("C:\\NEW.DAT", "A:\\OLD.DAT"), kNoRoomBeside);
  EXPECT_EQ(Contents("a/DISK01/OLD.DAT"), std::string(500 * kCluster, 'o'));
  EXPECT_EQ(Names("a/DISK01"), (std::set<std::string>{"FILL.DAT", "OLD.DAT"}));
  EXPECT_EQ(CopyFile("C:\\NEW.DAT", "A:\\OLD.DAT"), 0);
  EXPECT_EQ(Contents("a/DISK01/OLD.DAT"), std::string(600 * kCluster, 'n'));
  // A new file that does not fit is refused the same way, and not begun; a copy that
  // would not fit even in place is refused as no room at all.
  EXPECT_EQ(SafeCopyFile("C:\\NEW.DAT", "A:\\OTHER.DAT"), kNoRoomBeside);
  EXPECT_FALSE(HostExists("a/DISK01/OTHER.DAT"));
  MakeFile("c/HUGE.DAT", 1000 * kCluster, 'h');
  EXPECT_EQ(SafeCopyFile("C:\\HUGE.DAT", "A:\\OLD.DAT"), kNoRoom);
  EXPECT_EQ(Contents("a/DISK01/OLD.DAT"), std::string(600 * kCluster, 'n'));
  EXPECT_EQ(Names("a/DISK01"), (std::set<std::string>{"FILL.DAT", "OLD.DAT"}));
}

TEST_P(SafeCopyTest, AFullRootRefusesANewFileAndANamedScratchFile) {
  for (int i = 0; i < 223; ++i) MakeFile("a/DISK01/F" + std::to_string(i) + ".DAT", 1);
  MakeFile("a/DISK01/OLD.DAT", 1, 'o');  // 224 entries: the root is full
  MakeFile("c/NEW.DAT", 100, 'n');
  EXPECT_EQ(SafeCopyFile("C:\\NEW.DAT", "A:\\MORE.DAT"), kNoRoomBeside);
  // Replacing needs no entry of its own, unless the scratch file takes one.
  EXPECT_EQ(SafeCopyFile("C:\\NEW.DAT", "A:\\OLD.DAT"), GetParam() ? 0 : kNoRoomBeside);
  EXPECT_EQ(Contents("a/DISK01/OLD.DAT"), GetParam() ? std::string(100, 'n') : "o");
  EXPECT_EQ(Names("a/DISK01").size(), 224u);
}

// A failure at any host call of the copy leaves the old file whole, or the new one in
// its place complete, and never a stray file.
TEST_P(SafeCopyTest, AFailureAtAnyHostCallLeavesTheOldFileOrTheNewOneAndNothingElse) {
  const std::string fresh((1 << 20) + 4096, 'n');  // through the kernel and the steps
  MakeFileWith("c/SRC.DAT", fresh);
  MakeFileWith("c/DST.DAT", "old");
  fs::permissions(Host("c/DST.DAT"), fs::perms(0640));
  std::uint64_t start = sys::Calls();
  ASSERT_EQ(SafeCopyFile("C:\\SRC.DAT", "C:\\DST.DAT"), 0);
  std::uint64_t calls = sys::Calls() - start;
  for (int error : {EIO, ENOSPC, EACCES}) {
    for (std::uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::to_string(error) + " at call " + std::to_string(n));
      MakeFileWith("c/DST.DAT", "old");
      fs::permissions(Host("c/DST.DAT"), fs::perms(0640));
      sys::FailCall(n, error);
      int result = 1;  // stays so when a critical error ends the copy
      testing::CriticalCode([&] { result = SafeCopyFile("C:\\SRC.DAT", "C:\\DST.DAT"); });
      sys::FailCall(0, 0);
      std::string now = Contents("c/DST.DAT");
      EXPECT_TRUE(now == "old" || now == fresh);
      if (result == 0) {
        EXPECT_TRUE(now == fresh);
      }
      EXPECT_EQ(Mode("c/DST.DAT"), 0640u);
      EXPECT_EQ(Names("c"), (std::set<std::string>{"DST.DAT", "SRC.DAT"}));
    }
  }
}

TEST_P(SafeCopyTest, AReplaceTextFileIsPutInPlaceOnlyAtClose) {
  MakeFileWith("c/LIST.DAT", "old\r\n");
  fs::permissions(Host("c/LIST.DAT"), fs::perms(0600));
  {
    TextFile out("C:\\LIST.DAT", OpenMode::Replace);
    out.WriteLine("new");
    EXPECT_EQ(Contents("c/LIST.DAT"), "old\r\n");
    out.Close();
  }
  EXPECT_EQ(Contents("c/LIST.DAT"), "new\r\n");
  EXPECT_EQ(Mode("c/LIST.DAT"), 0600u);
  {
    TextFile dropped("C:\\LIST.DAT", OpenMode::Replace);
    dropped.WriteLine("lost");
  }
  {
    TextFile discarded("C:\\LIST.DAT", OpenMode::Replace);
    discarded.WriteLine("lost");
    discarded.Discard();
    discarded.Close();
  }
  EXPECT_EQ(Contents("c/LIST.DAT"), "new\r\n");
  EXPECT_EQ(Names("c"), (std::set<std::string>{"LIST.DAT"}));
}

// A write test through a Replace file touches no file of the folder, a user's JUNK
// (even a read-only one) included.
TEST_P(SafeCopyTest, AWriteTestThroughADiscardedReplaceFileTouchesNothing) {
  MakeFileWith("c/JUNK", "mine");
  fs::permissions(Host("c/JUNK"), fs::perms::owner_read);
  {
    TextFile probe("C:\\JUNK", OpenMode::Replace);
    probe.WriteLine("Junk");
    probe.Discard();
  }
  EXPECT_EQ(Contents("c/JUNK"), "mine");
  EXPECT_EQ(Names("c"), (std::set<std::string>{"JUNK"}));
  // Put in place, the read-only file is refused as DOS would refuse it.
  TextFile out("C:\\JUNK", OpenMode::Replace);
  out.WriteLine("Junk");
  EXPECT_EQ(testing::StatementCode([&] { out.Close(); }), kErrPathFileAccess);
  EXPECT_EQ(Contents("c/JUNK"), "mine");
  EXPECT_EQ(Names("c"), (std::set<std::string>{"JUNK"}));
}

TEST_P(SafeCopyTest, AReplaceTextFileOnAFullFloppyFailsAndKeepsTheOldFile) {
  MakeFile("a/DISK01/FILL.DAT", 2847 * 512 - 512);
  MakeFileWith("a/DISK01/LIST.DAT", "old");  // the last cluster
  TextFile out("A:\\LIST.DAT", OpenMode::Replace);
  EXPECT_EQ(testing::StatementCode([&] { out.WriteLine("new"); }), kErrDiskFull);
  EXPECT_EQ(Contents("a/DISK01/LIST.DAT"), "old");
}

// A copy under a free name is made in place; it never touches a file that is there,
// and a copy that fails or finds no room leaves nothing.
TEST_P(SafeCopyTest, ACopyToANewFileTakesOnlyAFreeNameAndLeavesNothingWhenItFails) {
  constexpr std::size_t kCluster = 512;
  MakeFileWith("c/SRC.DAT", std::string(10000, 'n'));
  Date("c/SRC.DAT", 600000000);
  MakeFileWith("c/OLD.DAT", "old");
  EXPECT_EQ(CopyToNewFile("C:\\SRC.DAT", "C:\\OLD.DAT"), kNotNew);
  EXPECT_EQ(Contents("c/OLD.DAT"), "old");
  EXPECT_EQ(CopyToNewFile("C:\\NOSUCH.DAT", "C:\\OUT.DAT"), 2);
  EXPECT_EQ(CopyToNewFile("C:\\SRC.DAT", "C:\\NODIR\\OUT.DAT"), -1);
  EXPECT_EQ(Names("c"), (std::set<std::string>{"OLD.DAT", "SRC.DAT"}));

  std::uint64_t start = sys::Calls();
  ASSERT_EQ(CopyToNewFile("C:\\SRC.DAT", "C:\\new.dat"), 0);
  std::uint64_t calls = sys::Calls() - start;
  EXPECT_EQ(Contents("c/NEW.DAT"), std::string(10000, 'n'));
  struct stat st {};
  ASSERT_EQ(::stat(Host("c/NEW.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 600000000);
  EXPECT_EQ(FindFile("C:\\NEW.DAT"), "NEW.DAT");

  for (int error : {EIO, ENOSPC}) {
    for (std::uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::to_string(error) + " at call " + std::to_string(n));
      fs::remove(Host("c/NEW.DAT"));
      sys::FailCall(n, error);
      int result = 1;  // stays so when a critical error ends the copy
      testing::CriticalCode([&] { result = CopyToNewFile("C:\\SRC.DAT", "C:\\NEW.DAT"); });
      sys::FailCall(0, 0);
      if (result == 0) {
        EXPECT_EQ(Contents("c/NEW.DAT"), std::string(10000, 'n'));
      } else {
        EXPECT_EQ(Names("c"), (std::set<std::string>{"OLD.DAT", "SRC.DAT"}));
      }
    }
  }

  MakeFile("a/DISK01/FILL.DAT", 2840 * kCluster);
  EXPECT_EQ(CopyToNewFile("C:\\SRC.DAT", "A:\\NEW.DAT"), kNoRoomBeside);
  EXPECT_EQ(Names("a/DISK01"), (std::set<std::string>{"FILL.DAT"}));
}

// What the host calls of a copy to NEW.DAT were given: an empty path (a call on a
// descriptor itself), and the last call that named NEW.DAT.
bool sawEmptyPath = false;
std::uint64_t lastCallNamingNew = 0;
void WatchLink(int, const char* path, int) {
  if (path == nullptr) return;
  if (*path == '\0') sawEmptyPath = true;
  if (std::string_view(path) == "NEW.DAT") lastCallNamingNew = sys::Calls();
}

// A nameless scratch file takes its name by its descriptor; where the host refuses
// that, it takes it through /proc, for that copy and every later one.
TEST_P(SafeCopyTest, ANamelessCopyRefusedALinkByItsDescriptorIsLinkedThroughProc) {
  if (!GetParam()) GTEST_SKIP() << "a named scratch file is renamed";
  const std::string fresh(3000, 'n');
  MakeFileWith("c/SRC.DAT", fresh);
  MakeFolder("c/OUT");
  // The same copy each time after the host removed the file: the call that links it,
  // counted from the copy's start.
  auto copy = [&](std::uint64_t failAt) {
    fs::remove(Host("c/OUT/NEW.DAT"));
    sawEmptyPath = false;
    const std::uint64_t start = sys::Calls();
    sys::WatchPaths(WatchLink);
    sys::FailCall(failAt, ENOENT);
    EXPECT_EQ(SafeCopyFile("C:\\SRC.DAT", "C:\\OUT\\NEW.DAT"), 0);
    EXPECT_EQ(sys::FaultStruck(), failAt != 0);
    sys::FailCall(0, 0);
    sys::WatchPaths(nullptr);
    EXPECT_EQ(Contents("c/OUT/NEW.DAT"), fresh);
    EXPECT_EQ(Names("c/OUT"), std::set<std::string>{"NEW.DAT"});
    return lastCallNamingNew - start;
  };
  copy(0);
  const std::uint64_t link = copy(0);
  EXPECT_TRUE(sawEmptyPath);
  EXPECT_EQ(copy(link), link + 1);  // refused, as a host without the permission does
  copy(0);
  EXPECT_FALSE(sawEmptyPath);  // through /proc alone from now on
}

}  // namespace
}  // namespace corvane

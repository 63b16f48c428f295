/*
 * Runs CopyFile on real files in the mounted scratch drives and checks its code, the bytes written
 * and the modification time. A result of 0 is success, a positive DOS code means the source could
 * not be opened, and -1 means the target could not be created or filled. A write-protected disk is
 * thrown as a CriticalError instead. The floppy tests rely on its 2847 clusters of 512 bytes to
 * work out how much of a file fits.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "dos/dos_fixture.h"
#include "dos/names.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

class CopyFileTest : public DosTest {};

TEST_F(CopyFileTest, CopiesEveryByteAndKeepsTheModificationTime) {
  // The sizes lie on and around multiples of 4096, where a loop that copies in blocks could lose
  // or repeat a byte, and include the empty file.
  for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 100000u}) {
    SCOPED_TRACE(size);
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 7 % 251);
    MakeFileWith("c/SRC.DAT", bytes);
    // UTIME_OMIT leaves the access time alone. The odd nanoseconds show that the time is kept in
    // full, not rounded to seconds.
    timespec times[2] = {{0, UTIME_OMIT}, {500000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host("c/SRC.DAT").c_str(), times, 0), 0);
    EXPECT_EQ(CopyFile("C:\\SRC.DAT", "C:\\DST.DAT"), 0);
    EXPECT_EQ(Contents("c/DST.DAT"), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(Host("c/DST.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  }
}

// Code 2 is a missing file, 3 a missing folder or an unmounted drive, and 5 a folder given as the
// source.
TEST_F(CopyFileTest, ASourceThatCannotBeOpenedGivesDosCodesAndNoTarget) {
  MakeFolder("c/SUB");
  struct Case {
    const char* source;
    int code;
  } cases[] = {
      {"C:\\NOSUCH.TXT", 2},
      {"C:\\NODIR\\FILE.TXT", 3},
      {"Q:\\FILE.TXT", 3},
      {"C:\\SUB", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(CopyFile(c.source, "C:\\OUT.TXT"), c.code);
    EXPECT_FALSE(HostExists("c/OUT.TXT"));
  }
}

TEST_F(CopyFileTest, ATargetThatCannotBeCreatedGivesMinusOne) {
  MakeFile("c/SRC.TXT", 10);
  MakeFile("c/RO.TXT", 3);
  fs::permissions(Host("c/RO.TXT"), fs::perms::owner_read);
  MakeFolder("c/SUB");
  for (const char* target : {"C:\\RO.TXT", "C:\\NODIR\\X.TXT", "C:\\SUB", "C:\\TOOLONGNAME.TXT"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(CopyFile("C:\\SRC.TXT", target), -1);
  }
  // Still its own three letters, not the ten of the source.
  EXPECT_EQ(Contents("c/RO.TXT"), "xxx");
}

TEST_F(CopyFileTest, ACopyOntoItsOwnSourceLeavesTheSourceWhole) {
  MakeFile("c/SELF.TXT", 5000);
  // The names differ only in case and mean one file. Emptying the target before noticing this
  // would destroy the source.
  EXPECT_EQ(CopyFile("C:\\SELF.TXT", "C:\\self.txt"), -1);
  EXPECT_EQ(Contents("c/SELF.TXT").size(), 5000u);
}

TEST_F(CopyFileTest, NewTargetsGetTheUpperCaseNameAndAnExistingAliasIsReplaced) {
  MakeFile("c/SRC.TXT", 4);
  MakeFile("c/long file name.txt", 1);
  EXPECT_EQ(CopyFile("C:\\SRC.TXT", "C:\\new.txt"), 0);
  EXPECT_TRUE(HostExists("c/NEW.TXT"));
  // The alias leads to the existing long-named file, which grows from 1 byte to 4.
  EXPECT_EQ(CopyFile("C:\\SRC.TXT", "C:\\" + AliasOf("long file name.txt")), 0);
  EXPECT_EQ(Contents("c/long file name.txt"), "xxxx");
}

TEST_F(CopyFileTest, AFullFloppyLeavesAShorterTarget) {
  MakeFile("c/BIG.DAT", 1500000);
  EXPECT_EQ(CopyFile("C:\\BIG.DAT", "A:\\BIG.DAT"), -1);
  // The disk holds 2847 * 512 = 1457664 bytes, less than the 1500000 of the source. The part that
  // fitted stays on the disk.
  EXPECT_EQ(fs::file_size(Host("a/DISK01/BIG.DAT")), 2847u * 512u);
  // Starts at 1 so that the 0 expected below must come from the call.
  std::uint16_t free = 1, total = 0, bytes = 0, sectors = 0;
  DiskFreeSpace("A", free, total, bytes, sectors);
  EXPECT_EQ(free, 0);
}

// Adding i / 4096 varies the bytes from block to block: byte 0 is 0 and byte 4096 is (126976 + 1)
// % 253 = 224, so neighbouring blocks that changed places would show.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 4096) % 253);
  return bytes;
}

TEST_F(CopyFileTest, LargeCopiesKeepEveryByteAndTheModificationTime) {
  for (std::size_t size :
       {std::size_t{1} << 20, (std::size_t{1} << 20) + 1, (std::size_t{3} << 20) + 5}) {
    SCOPED_TRACE(size);
    std::string bytes = Pattern(size);
    MakeFileWith("c/SRC.DAT", bytes);
    MakeFile("c/DST.DAT", size + 7000);  // a longer file it replaces
    timespec times[2] = {{0, UTIME_OMIT}, {700000000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host("c/SRC.DAT").c_str(), times, 0), 0);
    EXPECT_EQ(CopyFile("C:\\SRC.DAT", "C:\\DST.DAT"), 0);
    // Compared as a plain truth value, so a failure does not print megabytes of data.
    EXPECT_TRUE(Contents("c/DST.DAT") == bytes);
    struct stat st {};
    ASSERT_EQ(::stat(Host("c/DST.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 700000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 5);
  }
}

// A long copy looks after the window before it starts and between its steps, so the
// progress screen shows and the desktop gets answers however large the file.
TEST_F(CopyFileTest, ALargeCopyKeepsTheWindowAliveAtEveryFewMegabytes) {
  constexpr std::size_t kSize = std::size_t{40} << 20;
  MakeFile("c/BIG.DAT", 0);
  // Extends the empty file to 40 MiB of zeros without building them in memory.
  fs::resize_file(Host("c/BIG.DAT"), kSize);
  // The name is qualified because the fixture's own Host function hides the type here.
  struct Counter : corvane::Host {
    std::string PollKey(PollKind) override { return {}; }
    MouseSample ReadMouse() override { return {}; }
    int MouseButtonCount() override { return 0; }
    void Beep() override {}
    double Now() override { return 0; }
    void KeepAlive() override { ++calls; }
    long calls = 0;
  } host;
  M.host = &host;
  EXPECT_EQ(CopyFile("C:\\BIG.DAT", "C:\\COPY.DAT"), 0);
  // Cleared because the counter is a local and ends with the test.
  M.host = nullptr;
  EXPECT_EQ(fs::file_size(Host("c/COPY.DAT")), kSize);
  // 40 MiB >> 23 is 5, and one more call before the start makes at least 6.
  EXPECT_GE(host.calls, 1 + static_cast<long>(kSize >> 23));  // one per 8 MiB at least
}

// On a floppy with part of its room taken, a copy gets exactly the free clusters' bytes,
// whatever its size: all of a file that fits, the first bytes of one that does not.
TEST_F(CopyFileTest, ACopyOntoANearlyFullFloppyKeepsExactlyTheBytesThatFit) {
  constexpr std::size_t kCluster = 512;
  constexpr std::size_t kClusters = 2847;
  // With 2747 clusters free, a file one byte short of 2747 * 512 still takes the last cluster, and
  // one byte over fails. With 3 free, 5000 bytes are cut to 1536.
  struct Case {
    std::size_t freeClusters;
    std::size_t size;
    int code;
  } cases[] = {
      {2747, 2747 * kCluster - 1, 0},
      {2747, 2747 * kCluster, 0},
      {2747, 2747 * kCluster + 1, -1},
      {2747, std::size_t{3} << 20, -1},
      {3, 3 * kCluster, 0},
      {3, 5000, -1},
      {0, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.freeClusters) + " free, " + std::to_string(c.size));
    fs::remove_all(Host("a/DISK01"));
    // For 2747 free clusters the filler takes 100, or 51200 bytes.
    MakeFile("a/DISK01/FILL.DAT", (kClusters - c.freeClusters) * kCluster);
    std::string bytes = Pattern(c.size);
    MakeFileWith("c/SRC.DAT", bytes);
    EXPECT_EQ(CopyFile("C:\\SRC.DAT", "A:\\COPY.DAT"), c.code);
    // Contents gives an empty string for a missing file too, so the case with no free cluster
    // passes with or without an empty target.
    std::string kept = Contents("a/DISK01/COPY.DAT");
    EXPECT_EQ(kept.size(), std::min(c.size, c.freeClusters * kCluster));
    EXPECT_TRUE(bytes.compare(0, kept.size(), kept) == 0);
  }
}

TEST_F(CopyFileTest, AWriteProtectedTargetIsACriticalError) {
  MakeFile("c/SRC.TXT", 4);
  Mount({{'C', "c", false, false, 1440}, {'A', "a", true, true, 1440}});
  EXPECT_EQ(testing::CriticalCode([] { CopyFile("C:\\SRC.TXT", "A:\\SRC.TXT"); }), 70);
  EXPECT_FALSE(HostExists("a/DISK01/SRC.TXT"));
}

}  // namespace
}  // namespace corvane

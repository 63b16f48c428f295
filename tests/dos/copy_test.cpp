#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "dos/dos_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

class CopyFileTest : public DosTest {};

TEST_F(CopyFileTest, CopiesEveryByteAndKeepsTheModificationTime) {
  for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 100000u}) {
    SCOPED_TRACE(size);
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 7 % 251);
    MakeFileWith("c/SRC.DAT", bytes);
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
  EXPECT_EQ(Contents("c/RO.TXT"), "xxx");
}

TEST_F(CopyFileTest, ACopyOntoItsOwnSourceLeavesTheSourceWhole) {
  MakeFile("c/SELF.TXT", 5000);
  EXPECT_EQ(CopyFile("C:\\SELF.TXT", "C:\\self.txt"), -1);
  EXPECT_EQ(Contents("c/SELF.TXT").size(), 5000u);
}

TEST_F(CopyFileTest, NewTargetsGetTheUpperCaseNameAndAnExistingAliasIsReplaced) {
  MakeFile("c/SRC.TXT", 4);
  MakeFile("c/long file name.txt", 1);
  EXPECT_EQ(CopyFile("C:\\SRC.TXT", "C:\\new.txt"), 0);
  EXPECT_TRUE(HostExists("c/NEW.TXT"));
  EXPECT_EQ(CopyFile("C:\\SRC.TXT", "C:\\LONGFI~1.TXT"), 0);
  EXPECT_EQ(Contents("c/long file name.txt"), "xxxx");
}

TEST_F(CopyFileTest, AFullFloppyLeavesAShorterTarget) {
  MakeFile("c/BIG.DAT", 1500000);
  EXPECT_EQ(CopyFile("C:\\BIG.DAT", "A:\\BIG.DAT"), -1);
  EXPECT_EQ(fs::file_size(Host("a/DISK01/BIG.DAT")), 2847u * 512u);
  std::uint16_t free = 1, total = 0, bytes = 0, sectors = 0;
  DiskFreeSpace("A", free, total, bytes, sectors);
  EXPECT_EQ(free, 0);
}

TEST_F(CopyFileTest, AWriteProtectedTargetIsACriticalError) {
  MakeFile("c/SRC.TXT", 4);
  Mount({{'C', "c", false, false, 1440}, {'A', "a", true, true, 1440}});
  EXPECT_EQ(testing::CriticalCode([] { CopyFile("C:\\SRC.TXT", "A:\\SRC.TXT"); }), 70);
  EXPECT_FALSE(HostExists("a/DISK01/SRC.TXT"));
}

}  // namespace
}  // namespace corvane

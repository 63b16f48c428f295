#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_fixture.h"
#include "shell/mouse_file.h"
#include "shell/recovery.h"
#include "shell/shell.h"
#include "state.h"
#include "support/fake_host.h"
#include "ui/input.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;

// C: a writable fixed disk, D: the folder "d" (write-protected when asked), A: a
// floppy drive; the current directory the root of D:.
class ShellDiskTest : public testing::DosTest {
 protected:
  ShellDiskTest() { MountD(false); }
  void MountD(bool readOnly) {
    MakeFolder("d");
    Mount({{'C', "c", false, false, 1440},
           {'D', "d", readOnly, false, 1440},
           {'A', "a", false, true, 1440}},
          "d");
  }
  std::vector<std::string> Filters() const {
    std::vector<std::string> entries;
    for (const std::string& entry : S.FilterList.Rows()) {
      if (entry.empty()) break;
      entries.push_back(entry);
    }
    return entries;
  }
  fs::file_time_type Mtime(const std::string& relative) const {
    return fs::last_write_time(Host(relative));
  }

  FakeHost host;  // made after the drives, which it does not touch
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("C:\\DIR" + std::to_string(i));
  return lines;
}

TEST_F(ShellDiskTest, WritableCurrentDirectoryIsHomeAndKeepsNoTestFile) {
  S.MouseFlag = 2;
  S.TargetDir = "A:\\OLD";
  MakeFileWith("d/skipdir.dat", Lines({"C:\\TEMP"}));
  ResetProgramState();
  EXPECT_EQ(S.HomeDir, "");
  EXPECT_EQ(S.HomeDrive, "D");
  EXPECT_EQ(S.MouseFlag, 0);
  EXPECT_EQ(S.TargetDir, "");
  EXPECT_EQ(S.FilterList.Size(), 220);
  EXPECT_EQ(Filters(), std::vector<std::string>{"C:\\TEMP"});
  EXPECT_EQ(ArmedHandler(), Handler::None);
  EXPECT_FALSE(HostExists("d/JUNKASDF"));
  EXPECT_EQ(host.waitingPolls, 0);
}

TEST_F(ShellDiskTest, WriteProtectedCurrentDirectoryFallsBackToCrvnOnC) {
  MountD(true);
  MakeFileWith("d/SKIPDIR.DAT", Lines({"D:\\NOT"}));
  for (bool crvnThere : {false, true}) {
    if (crvnThere) MakeFileWith("c/CRVN/SKIPDIR.DAT", Lines({"C:\\TEMP"}));
    ResetProgramState();
    EXPECT_EQ(S.HomeDir, "C:\\crvn\\");
    EXPECT_EQ(S.HomeDrive, "C");
    EXPECT_TRUE(fs::is_directory(Host("c/CRVN")));
    EXPECT_EQ(Filters(),
              crvnThere ? std::vector<std::string>{"C:\\TEMP"} : std::vector<std::string>{});
    EXPECT_EQ(ArmedHandler(), Handler::None);
    EXPECT_EQ(host.waitingPolls, 0);  // no message
  }
}

// A full disk takes the test file but not its line: the file goes again, and the
// home moves to C:\crvn.
TEST_F(ShellDiskTest, TestFileOnAFullDiskIsRemoved) {
  MakeFile("b/DISK01/FULL.BIN", 354 * 1024);
  Mount({{'C', "c", false, false, 1440}, {'B', "b", false, true, 360}}, "c");
  SelectDrive("B");
  ResetProgramState();
  EXPECT_EQ(S.HomeDir, "C:\\crvn\\");
  EXPECT_FALSE(HostExists("b/DISK01/JUNKASDF"));
  EXPECT_TRUE(HostExists("b/DISK01/FULL.BIN"));
}

// The fallback home cannot be made (a file named CRVN is in the way): the user is
// told, and the reset still ends with every part of the state built.
TEST_F(ShellDiskTest, FallbackHomeThatCannotBeMadeIsReportedAndTheResetGoesOn) {
  MountD(true);
  MakeFileWith("c/CRVN", "in the way");
  std::string shown;
  host.Then([&] { shown = testing::RowText(16); });
  host.Key(kEnter);
  ResetProgramState();
  EXPECT_NE(shown.find("Error 75."), std::string::npos) << shown;
  EXPECT_EQ(S.HomeDir, "C:\\crvn\\");
  EXPECT_EQ(S.HomeDrive, "C");
  EXPECT_EQ(ArmedHandler(), Handler::None);
}

// No drive C: at all: the fallback home cannot be made; the user is told once and the
// program goes on with an empty filter list.
TEST_F(ShellDiskTest, NoDriveForTheFallbackHome) {
  Mount({{'D', "d", true, false, 1440}}, "d");
  host.Key(kEnter);
  ResetProgramState();
  EXPECT_EQ(S.HomeDir, "C:\\crvn\\");
  EXPECT_EQ(S.HomeDrive, "C");
  EXPECT_TRUE(S.FilterList(1).empty());
  EXPECT_EQ(ArmedHandler(), Handler::None);
  EXPECT_GT(host.waitingPolls, 0);
}

TEST_F(ShellDiskTest, FilterFileLoadsEveryLineAsReadAndLosesOnlyEmptyLines) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> entries;
    std::string rewritten;  // "" when the file is to stay untouched
  };
  const std::vector<std::string> many = Numbered(230);
  std::vector<std::string> first220(many.begin(), many.begin() + 220);
  std::string manyWithGap =
      Lines({many[0]}) + "\r\n" + Lines(std::vector<std::string>(many.begin() + 1, many.end()));
  const Case cases[] = {
      {"empty lines",
       "C:\\A\r\n\r\nC:\\B\r\n\r\n\r\nC:\\C\r\n\r\n",
       {"C:\\A", "C:\\B", "C:\\C"},
       Lines({"C:\\A", "C:\\B", "C:\\C"})},
      {"blank-only line",
       Lines({"C:\\A", "   ", "c:\\data\\ "}),
       {"C:\\A", "   ", "c:\\data\\ "},
       ""},
      {"bare line ends", "C:\\A\nC:\\B", {"C:\\A", "C:\\B"}, ""},
      {"more than 220", Lines(many), first220, ""},
      {"more than 220 with a gap", manyWithGap, first220, Lines(many)},
  };
  for (const Case& c : cases) {
    MakeFileWith("d/SkipDir.Dat", c.file);
    fs::last_write_time(Host("d/SkipDir.Dat"),
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = Mtime("d/SkipDir.Dat");
    ResetProgramState();
    EXPECT_EQ(Filters(), c.entries) << c.what;
    if (c.rewritten.empty()) {
      EXPECT_EQ(Contents("d/SkipDir.Dat"), c.file) << c.what;
      EXPECT_EQ(Mtime("d/SkipDir.Dat"), before) << c.what;
    } else {
      EXPECT_EQ(Contents("d/SkipDir.Dat"), c.rewritten) << c.what;
    }
    EXPECT_FALSE(HostExists("d/SKIPDIR.NEW")) << c.what;
    fs::remove(Host("d/SkipDir.Dat"));
  }
  ResetProgramState();
  EXPECT_TRUE(Filters().empty());
  EXPECT_EQ(host.waitingPolls, 0);
}

// A filter file with empty lines in a home that cannot be written: the list loads
// and the file stays as it was.
TEST_F(ShellDiskTest, FilterFileThatCannotBeRewrittenStaysWhole) {
  const std::string file = "C:\\A\r\n\r\nC:\\B\r\n";
  MakeFileWith("d/SKIPDIR.DAT", file);
  MountD(true);
  S.HomeDir = "D:\\";
  LoadFilterList();
  EXPECT_EQ(Filters(), (std::vector<std::string>{"C:\\A", "C:\\B"}));
  EXPECT_EQ(Contents("d/SKIPDIR.DAT"), file);
  EXPECT_EQ(host.waitingPolls, 0);
}

TEST_F(ShellDiskTest, MouseFileHoldsTheFlagBetweenBlanks) {
  struct Case {
    int flag;
    std::string bytes;
  };
  for (const Case& c : {Case{2, " 2 \r\n"}, Case{0, " 0 \r\n"}, Case{-1, "-1 \r\n"}}) {
    ASSERT_TRUE(WriteMouseFile("D:\\CRVNMOUS.DAT", c.flag));
    EXPECT_EQ(Contents("d/CRVNMOUS.DAT"), c.bytes);
    int back = 99;
    EXPECT_TRUE(ReadMouseFile("D:\\CRVNMOUS.DAT", back));
    EXPECT_EQ(back, c.flag);
  }
  for (const char* bad : {"", "   \r\n", "x2\r\n", "2x \r\n"}) {
    MakeFileWith("d/CRVNMOUS.DAT", bad);
    int back = 99;
    EXPECT_FALSE(ReadMouseFile("D:\\CRVNMOUS.DAT", back)) << bad;
    EXPECT_EQ(back, 99);
  }
  MakeFileWith("d/CRVNMOUS.DAT", "   3   4\r\n");
  int back = 0;
  EXPECT_TRUE(ReadMouseFile("D:\\CRVNMOUS.DAT", back));
  EXPECT_EQ(back, 3);
  EXPECT_FALSE(ReadMouseFile("D:\\MISSING.DAT", back));
}

TEST_F(ShellDiskTest, PreBackupResetCarriesTheMouseFlagAndRemovesItsFile) {
  ResetProgramState();
  S.MouseFlag = 5;  // not what a fresh mouse reset gives: it must come from the file
  S.TargetDir = "A:\\OLD";
  MakeFileWith("d/SKIPDIR.DAT", Lines({"C:\\TEMP"}));
  host.Key(kEsc);  // the backup dialog that follows the reset is quit at once
  PreBackupReset();
  EXPECT_EQ(S.MouseFlag, 5);
  EXPECT_EQ(S.PreBackupFlag, 0);
  EXPECT_EQ(S.TargetDir, "");
  EXPECT_EQ(S.HomeDir, "");
  EXPECT_EQ(S.HomeDrive, "D");
  EXPECT_EQ(Filters(), std::vector<std::string>{"C:\\TEMP"});
  EXPECT_FALSE(HostExists("d/CRVNMOUS.DAT"));
  EXPECT_FALSE(HostExists("d/JUNKASDF"));
}

// The mouse file cannot be written: the flag comes from a fresh mouse reset.
TEST_F(ShellDiskTest, PreBackupResetWithoutItsMouseFileAsksTheDriver) {
  MountD(true);
  ResetProgramState();  // home C:\crvn\ ...
  fs::remove_all(Host("c/CRVN"));
  fs::create_directories(Host("c/CRVN/CRVNMOUS.DAT"));  // ... where the file cannot go
  S.MouseFlag = 5;
  host.Key(kEsc);  // the backup dialog that follows the reset is quit at once
  PreBackupReset();
  EXPECT_EQ(S.MouseFlag, 2);
  EXPECT_EQ(M.screen.pointerLevel, 0);
  EXPECT_TRUE(fs::is_directory(Host("c/CRVN/CRVNMOUS.DAT")));
  EXPECT_EQ(host.waitingPolls, 1);  // the backup dialog's only: no message
}

// The file is seen while the reset runs: here the write test fails (the current
// directory has moved to a write-protected drive), the fallback home cannot be made,
// and its message box is up while the mouse file still waits in the old home.
TEST_F(ShellDiskTest, MouseFileExistsWhileThePreBackupResetRuns) {
  MakeFolder("e");
  Mount({{'C', "c", false, false, 1440},
         {'D', "d", false, false, 1440},
         {'E', "e", true, false, 1440},
         {'A', "a", false, true, 1440}},
        "d");
  ResetProgramState();
  ASSERT_EQ(S.HomeDir, "");
  SelectDrive("E");
  MakeFileWith("c/CRVN", "in the way");  // the fallback home cannot be made
  S.HomeDir = "D:\\";
  S.MouseFlag = 2;
  std::string during;
  host.Then([&] { during = Contents("d/CRVNMOUS.DAT"); });
  host.Key(kEnter);
  host.Key(kEsc);  // the backup dialog that follows the reset is quit at once
  PreBackupReset();
  EXPECT_EQ(during, " 2 \r\n");
  EXPECT_EQ(S.MouseFlag, 2);
  EXPECT_EQ(S.HomeDir, "C:\\crvn\\");
  EXPECT_FALSE(HostExists("d/CRVNMOUS.DAT"));
}

// The write test never touches a file of the user's that carries its name.
TEST_F(ShellDiskTest, AUserFileNamedLikeTheTestFileIsLeftAsItIs) {
  MakeFileWith("d/JUNKASDF", "the user's own");
  ResetProgramState();
  EXPECT_EQ(S.HomeDir, "");
  EXPECT_EQ(Contents("d/JUNKASDF"), "the user's own");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Host("d"))) ++entries;
  EXPECT_EQ(entries, 1u);
}

std::string CurrentDrive() {
  std::string letter = " ";
  CurrentDriveLetter(letter);
  return letter;
}

// A real drive without its disk: Ok after putting the disk in reads the file; Cancel
// abandons. Either way the home drive is current again after the box.
TEST_F(ShellDiskTest, DiskNotReadyBoxLeavesTheHomeDriveCurrent) {
  MakeFileWith("a/DISK01/FILE.TXT", "line\r\n");
  for (const std::string& answer : {kEnter, kEsc}) {
    EjectDisk('A');
    SelectDrive("D");
    S.HomeDrive = "C";
    S.TargetDrive = "A";
    ArmHandler(Handler::DiskNotReady);
    host.Then([] { InsertDisk('A', 1); });
    host.Key(answer);
    std::string line;
    bool abandoned = Abandonable([&] {
      line = Guarded([] { return TextFile("A:\\FILE.TXT", OpenMode::Input).ReadLine(); });
    });
    EXPECT_EQ(abandoned, answer == kEsc);
    EXPECT_EQ(line, abandoned ? "" : "line");
    EXPECT_EQ(CurrentDrive(), "C");
  }
  EXPECT_EQ(host.beepCount, 2);
}

// The handler's own work fails: the failure comes out of the guarded step.
TEST_F(ShellDiskTest, FailureInsideAHandlerIsNotHandledByIt) {
  Mount({{'C', "c", true, false, 1440}, {'D', "d", true, false, 1440}}, "d");
  ArmHandler(Handler::HomeDirFallback);
  EXPECT_THROW(Guarded([] { MkDir("D:\\NEW"); }), CriticalError);
  EXPECT_EQ(ArmedHandler(), Handler::HomeDirFallback);
  EXPECT_EQ(S.HomeDir, "C:\\crvn\\");
}

}  // namespace
}  // namespace corvane

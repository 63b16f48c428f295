// Where the program keeps its files, end to end through the headless runner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/headless.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadText;
using testing::RunHeadless;
using testing::TempFolder;

// Runs with the process's working directory in `dir`, as a user starting the program there.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& dir) : old_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~WorkingDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

const char* const kScript =
    "text $DIR/main.txt\n"
    "status $DIR/status.txt\n"
    "key Alt+F\n"
    "text $DIR/filters.txt\n"
    "key Enter\n";

// The working directory is on a write-protected drive: silently, the home becomes
// C:\crvn, made on C:, and the filter list comes from there, not from the working
// directory (whose own filter file names nothing).
TEST(ResetHeadless, WriteProtectedWorkingDirectoryMovesHomeToCrvn) {
  for (bool crvnFilters : {true, false}) {
    SCOPED_TRACE(crvnFilters);
    TempFolder dir;
    fs::create_directories(dir / "C");
    WriteFile(dir / "D" / "SKIPDIR.DAT", "D:\\FROMCWD\r\n");
    if (crvnFilters) WriteFile(dir / "C" / "CRVN" / "SKIPDIR.DAT", "C:\\TEMP\r\n");
    testing::HeadlessRun run;
    {
      WorkingDirectory cwd(dir / "D");
      run = RunHeadless(dir, kScript, {"--drive", "C=$DIR/C", "--drive", "D=$DIR/D,ro"});
    }
    ASSERT_EQ(run.status, 0) << run.message;
    EXPECT_THAT(ReadText(dir / "status.txt"), HasSubstr("drive=D"));
    const std::string main = ReadText(dir / "main.txt");
    EXPECT_THAT(main, HasSubstr("Corvane"));
    EXPECT_THAT(main, Not(HasSubstr("Ok")));  // no message box over the main window
    EXPECT_TRUE(fs::is_directory(dir / "C" / "CRVN"));
    // Remove Filter tells of an empty list only when C:\crvn holds no filter file.
    EXPECT_EQ(ReadText(dir / "filters.txt").find("There are currently") == std::string::npos,
              crvnFilters);
    EXPECT_FALSE(fs::exists(dir / "D" / "JUNKASDF"));
  }
}

// Start-up and the resets around a backup leave none of their own files behind.
TEST(ResetHeadless, WritableWorkingDirectoryKeepsNoScratchFiles) {
  TempFolder dir;
  WriteFile(dir / "C" / "SKIPDIR.DAT", "C:\\TEMP\r\n\r\nC:\\DOS\r\n");
  testing::HeadlessRun run;
  {
    WorkingDirectory cwd(dir / "C");
    run = RunHeadless(dir, "key Alt+B\nkey Esc\n", {"--drive", "C=$DIR/C"});
  }
  ASSERT_EQ(run.status, 0) << run.message;
  EXPECT_FALSE(fs::exists(dir / "C" / "JUNKASDF"));
  EXPECT_FALSE(fs::exists(dir / "C" / "CRVNMOUS.DAT"));
  EXPECT_FALSE(fs::exists(dir / "C" / "CRVN"));
  EXPECT_EQ(ReadText(dir / "C" / "SKIPDIR.DAT"), "C:\\TEMP\r\nC:\\DOS\r\n");
}

}  // namespace
}  // namespace corvane

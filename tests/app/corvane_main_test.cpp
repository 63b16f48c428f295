// Whole runs of the program: exit statuses, bad input, the status of the machine.
#include "app/corvane_main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/headless.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

// Whole runs of the program, for the exit statuses.
TEST(HeadlessRun, ExitStatuses) {
  struct Case {
    const char* script;
    int status;
    const char* message;
  } cases[] = {
      {"key Esc\n", 0, ""},
      {"key Esc\nkey Enter\n", 3, "line 2 (key Enter) was not carried out"},
      {"key Esc\n\nfly away\n", 2, "script line 3 (fly away): unknown command"},
      {"shot $DIR/no/such/folder/a.png\n", 1, "line 1 (shot"},
      {"disk Q 1\n", 1, "line 1 (disk Q 1): drive Q: is not a floppy drive"},
  };
  for (const Case& c : cases) {
    // Each case gets its own folder, so nothing one run leaves behind can reach the next.
    testing::TempFolder dir;
    testing::HeadlessRun run = testing::RunHeadless(dir, c.script);
    EXPECT_EQ(run.status, c.status) << c.script << run.message;
    EXPECT_THAT(run.message, HasSubstr(c.message)) << c.script;
  }
}

TEST(HeadlessRun, MissingScriptIsABadOption) {
  testing::TempFolder dir;
  // An argv entry is a plain char*, so the arguments are writable arrays and not literals. The
  // closing nullptr is not part of the count of 3.
  char a0[] = "corvane", a1[] = "--headless";
  std::string path = (dir / "none.txt").string();
  char* argv[] = {a0, a1, path.data(), nullptr};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CorvaneMain(3, argv), 2);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("cannot read the script"));
}

TEST(HeadlessRun, StatusReportsTheMachineAndDiskCommandsChangeDisks) {
  testing::TempFolder dir;
  testing::HeadlessRun run = testing::RunHeadless(
      dir,
      "status $DIR/1.txt\ndisk A next\ndisk A eject\nstatus $DIR/2.txt\ndisk a 7\n"
      "status $DIR/3.txt\n");
  ASSERT_EQ(run.status, 0) << run.message;
  EXPECT_EQ(testing::ReadText(dir / "1.txt"),
            "beeps=0\npointer=visible\nmode=graphics\ndrive=C\ndir=\\\ndisk.A=1\n");
  EXPECT_THAT(testing::ReadText(dir / "2.txt"), HasSubstr("\ndisk.A=none\n"));
  EXPECT_THAT(testing::ReadText(dir / "3.txt"), HasSubstr("\ndisk.A=7\n"));
  // The eject comes before the second status, so no report shows disk 2. Its folder is the
  // evidence that "next" moved on from disk 1.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "A" / "DISK02"));
}

}  // namespace
}  // namespace corvane

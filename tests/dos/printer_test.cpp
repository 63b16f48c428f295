/*
 * Runs print jobs against real files and shell commands in a scratch folder and reads back what
 * arrived. A destination that starts with a bar is a command, any other a file path. A file gets
 * each line as it is printed, while a command gets nothing until the call marked as last. A failed
 * print surfaces as a CriticalError, and the retry tests then repeat just the failed line on the
 * same job.
 */
#include "dos/printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"
#include "support/fake_host.h"
#include "support/headless.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
 protected:
  static int NotReadyCode(PrintJob& job, const std::string& bytes, bool last = false) {
    try {
      job.Print(bytes, last);
    } catch (const CriticalError& e) {
      return e.code;
    }
    return 0;
  }

  corvane::testing::TempFolder dir;
};

TEST_F(PrinterTest, FileGetsEveryLineAppendedAsItIsPrinted) {
  fs::path out = dir / "printed";
  std::ofstream(out, std::ios::binary) << "old";
  PrintJob job(out.string());
  // The explicit length keeps the zero byte: 3 letters, the zero, CR and LF make 6. After "old"
  // the file holds 9 bytes, and 12 with the form feed line.
  job.Print(std::string("one\0\r\n", 6));
  EXPECT_EQ(corvane::testing::ReadText(out), std::string("oldone\0\r\n", 9));
  job.Print("\f\r\n", true);
  EXPECT_EQ(corvane::testing::ReadText(out), std::string("oldone\0\r\n\f\r\n", 12));
}

TEST_F(PrinterTest, UnusableFileIsNotReady) {
  for (std::string destination :
       {dir.path().string(), (dir / "missing" / "out").string(), std::string()}) {
    PrintJob job(destination);
    EXPECT_EQ(NotReadyCode(job, "line\r\n"), kErrDeviceFault) << destination;
  }
  // Unlike the paths above, this device opens but refuses every write, so the failure comes after
  // the open.
  if (fs::exists("/dev/full")) {
    PrintJob job("/dev/full");
    EXPECT_EQ(NotReadyCode(job, "line\r\n"), kErrDeviceFault);
  }
}

TEST_F(PrinterTest, FailedFileLineCanBePrintedAgainOnce) {
  fs::path out = dir / "later" / "out";
  PrintJob job(out.string());
  ASSERT_EQ(NotReadyCode(job, "first\r\n"), kErrDeviceFault);
  fs::create_directory(dir / "later");
  job.Print("first\r\n");
  job.Print("\f\r\n", true);
  EXPECT_EQ(corvane::testing::ReadText(out), "first\r\n\f\r\n");
}

TEST_F(PrinterTest, CommandGetsTheWholeJobAtItsLastLine) {
  fs::path out = dir / "job";
  PrintJob job("|cat > '" + out.string() + "'");
  job.Print("a\r\n");
  job.Print("b\r\n");
  // The shell would create the file on starting the command, even before any input, so its absence
  // shows that nothing has been started.
  EXPECT_FALSE(fs::exists(out));
  job.Print("\f\r\n", true);
  EXPECT_EQ(corvane::testing::ReadText(out), "a\r\nb\r\n\f\r\n");
}

TEST_F(PrinterTest, FailedCommandIsNotReadyAndTheRetrySendsTheJobOnce) {
  fs::path out = dir / "spool" / "job";
  PrintJob job("|cat 2>/dev/null > '" + out.string() + "'");
  job.Print("a\r\n");
  ASSERT_EQ(NotReadyCode(job, "\f\r\n", true), kErrDeviceFault);
  fs::create_directory(dir / "spool");
  // Only the last line is repeated: "a" must have survived the failed run inside the job.
  job.Print("\f\r\n", true);
  EXPECT_EQ(corvane::testing::ReadText(out), "a\r\n\f\r\n");
}

TEST_F(PrinterTest, CommandThatFailsOrReadsNothingIsNotReady) {
  // One MiB is more than a Linux pipe holds by default (64 KiB). The command "true" exits with
  // status 0 without reading, so the exit status alone cannot tell that the job was lost.
  std::string big(1 << 20, 'x');
  for (std::string destination : {"|exit 3", "|", "| ", "|true"}) {
    PrintJob job(destination);
    job.Print(big);
    EXPECT_EQ(NotReadyCode(job, "\f\r\n", true), kErrDeviceFault) << destination;
  }
}

// The pid a command wrote to a file, once it has.
pid_t PidIn(const fs::path& file) {
  std::string text = corvane::testing::ReadText(file);
  return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

// Whether the process still runs (a zombie left to an init that does not reap counts
// as ended).
bool Running(pid_t pid) {
  std::string stat = corvane::testing::ReadText("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may itself hold a parenthesis, so the last one is sought; the state
  // letter stands two characters after it. Text without one counts as ended.
  std::size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

TEST_F(PrinterTest, CommandThatDoesNotEndInTimeIsStoppedWithAllItStartedAndNotReady) {
  struct Case {
    const char* name;
    std::string command;  // writes the pid to watch to the file "pid"
    std::string job;
  } cases[] = {
      {"waits for ever", "exec sleep 100", "\f\r\n"},
      {"reads nothing of a large job", "exec sleep 100", std::string(1 << 20, 'x')},
      {"leaves a child running", "sleep 100 & echo $! >\"$0\"; wait", "\f\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path pidFile = dir / "pid";
    // Otherwise the pid of the previous case could be read as this one's.
    fs::remove(pidFile);
    std::string command = c.command;
    // $$ of the shell itself unless the case writes another one.
    if (command.find("$0") == std::string::npos) command = "echo $$ >\"$0\"; " + command;
    // The word after the quoted script becomes its $0, here the pid file. exec keeps the shell's
    // pid, so $$ also names the sleep.
    PrintJob job("|sh -c '" + command + "' " + pidFile.string(), std::chrono::milliseconds(300));
    EXPECT_EQ(NotReadyCode(job, c.job, true), kErrDeviceFault);
    pid_t pid = PidIn(pidFile);
    ASSERT_GT(pid, 0);
    // Gone at once, though a child of the shell may take a moment to die.
    for (int i = 0; i < 200 && Running(pid); ++i) usleep(10000);
    EXPECT_FALSE(Running(pid)) << "process " << pid << " outlived its job";
  }
}

TEST_F(PrinterTest, WindowIsKeptAliveWhileTheCommandRuns) {
  corvane::testing::FakeHost host;
  fs::path out = dir / "job";
  PrintJob job("|sleep 0.2; cat > '" + out.string() + "'");
  job.Print("\f\r\n", true);
  EXPECT_EQ(corvane::testing::ReadText(out), "\f\r\n");
  // More than two calls are needed, so one before and one after the wait would not pass.
  EXPECT_GT(host.keepAlives, 2);
}

}  // namespace
}  // namespace corvane

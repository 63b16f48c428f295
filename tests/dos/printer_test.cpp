#include "dos/printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"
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
  job.Print("\f\r\n", true);
  EXPECT_EQ(corvane::testing::ReadText(out), "a\r\n\f\r\n");
}

TEST_F(PrinterTest, CommandThatFailsOrReadsNothingIsNotReady) {
  std::string big(1 << 20, 'x');
  for (std::string destination : {"|exit 3", "|", "| ", "|true"}) {
    PrintJob job(destination);
    job.Print(big);
    EXPECT_EQ(NotReadyCode(job, "\f\r\n", true), kErrDeviceFault) << destination;
  }
}

}  // namespace
}  // namespace corvane

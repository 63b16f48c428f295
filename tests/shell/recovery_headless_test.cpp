// The disk-not-ready box in whole-program runs: Cancel abandons the backup or the
// restore and the main window comes back; Ok runs the failed step again. After every
// box the home drive is current.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/headless.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadText;
using testing::RunHeadless;
using testing::TempFolder;

TEST(RecoveryHeadless, DiskNotReadyCancelAbandonsAndOkRetries) {
  TempFolder dir;
  // One run covers a cancelled backup, a cancelled restore and a retried restore, so drive, disk
  // and beep count carry over from one to the next. Alt+R straight after the first Esc works only
  // if the main window is taking keys again. Before the last Enter the disk goes back in while the
  // box is still up, so that the repeated step finds it.
  testing::HeadlessRun run = RunHeadless(dir,
                                         "disk A eject\n"
                                         "key Alt+B\n"
                                         "key Enter\n"
                                         "text $DIR/backup-box.txt\n"
                                         "key Esc\n"
                                         "text $DIR/after-backup.txt\n"
                                         "status $DIR/after-backup.status\n"
                                         "key Alt+R\n"
                                         "key Enter\n"
                                         "text $DIR/restore-box.txt\n"
                                         "key Esc\n"
                                         "text $DIR/after-restore.txt\n"
                                         "key Alt+R\n"
                                         "key Enter\n"
                                         "disk A 1\n"
                                         "key Enter\n"
                                         "text $DIR/retried.txt\n"
                                         "status $DIR/retried.status\n"
                                         "key Esc\n");
  ASSERT_EQ(run.status, 0) << run.message;
  for (const char* box : {"backup-box.txt", "restore-box.txt"}) {
    const std::string screen = ReadText(dir / box);
    EXPECT_THAT(screen, HasSubstr("Disk not ready in A.")) << box;
    EXPECT_THAT(screen, HasSubstr("Fix situation, then press")) << box;
    EXPECT_THAT(screen, HasSubstr("ENTER to continue or Esc to cancel operation.")) << box;
  }
  for (const char* main : {"after-backup.txt", "after-restore.txt"}) {
    const std::string screen = ReadText(dir / main);
    EXPECT_THAT(screen, HasSubstr("Remove Filter")) << main;
    EXPECT_THAT(screen, Not(HasSubstr("Disk not ready"))) << main;
    // The window of the abandoned work must be gone too, not just the box above it.
    EXPECT_THAT(screen, Not(HasSubstr("Preparing"))) << main;
  }
  const std::string status = ReadText(dir / "after-backup.status");
  // The failed step was on A:, yet the home drive C is current after the box.
  EXPECT_THAT(status, HasSubstr("drive=C"));
  EXPECT_THAT(status, HasSubstr("beeps=1"));
  // The drive is still empty at this point, so it was Cancel that ended the backup and not a read
  // that came through.
  EXPECT_THAT(status, HasSubstr("disk.A=none"));
  // Ok with the disk back in reads the (empty) disk's catalogue again.
  EXPECT_THAT(ReadText(dir / "retried.txt"), HasSubstr("This disk is not a Corvane backup disk."));
  EXPECT_THAT(ReadText(dir / "retried.status"), HasSubstr("drive=C"));
  // The count runs from the start of the program, one beep for each box: the backup's, the
  // cancelled restore's and the retried restore's. The retry that succeeds adds none.
  EXPECT_THAT(ReadText(dir / "retried.status"), HasSubstr("beeps=3"));
}

}  // namespace
}  // namespace corvane

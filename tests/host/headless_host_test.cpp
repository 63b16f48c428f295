#include "host/headless_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "state.h"
#include "support/headless.h"
#include "ui/input.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
constexpr PollKind kWaiting = PollKind::Waiting;
constexpr PollKind kBusy = PollKind::Busy;

struct Runner {
  explicit Runner(const std::string& script, HeadlessHost::Settings settings = {})
      : host(ParseScript(script), settings) {
    M = Machine{};
    M.host = &host;
  }
  ~Runner() { M.host = nullptr; }
  // Reads the mouse n times; the last sample.
  MouseSample Reads(int n) {
    MouseSample s;
    for (int i = 0; i < n; ++i) s = host.ReadMouse();
    return s;
  }
  int EndStatus(PollKind kind) {
    try {
      host.PollKey(kind);
    } catch (const HostEnd& end) {
      return end.status;
    }
    return -1;
  }
  HeadlessHost host;
};

TEST(HeadlessHost, AKeyIsThePollsResultAndOtherCommandsRunTogether) {
  Runner r("wait 1\nwait 2.5\nkey a\nkey b\nwait 3\n");
  double start = r.host.Now();
  EXPECT_EQ(r.host.PollKey(kWaiting), "a");
  EXPECT_DOUBLE_EQ(r.host.Now(), start + 3.5);
  EXPECT_EQ(r.host.PollKey(kWaiting), "b");
  EXPECT_DOUBLE_EQ(r.host.Now(), start + 3.5);  // the clock stands still between commands
  // The last command runs and, the script done, the run ends at that waiting poll.
  EXPECT_EQ(r.EndStatus(kWaiting), 0);
  EXPECT_DOUBLE_EQ(r.host.Now(), start + 6.5);
}

TEST(HeadlessHost, ClockStartsAtHostTimeAndIsSetByScript) {
  double real =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  Runner r("clock 2001-02-03 04:05:06\nkey x\n");
  EXPECT_NEAR(r.host.Now(), real, 5.0);
  r.host.PollKey(kWaiting);
  std::time_t t = static_cast<std::time_t>(r.host.Now());
  std::tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(local.tm_year, 101);
  EXPECT_EQ(local.tm_hour, 4);
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(), 4 * 3600 + 5 * 60 + 6);
}

TEST(HeadlessHost, BusyCommandsWaitForBusyPollsAndOthersForWaitingOnes) {
  Runner r("busy key Esc\nkey Enter\nbusy key x\n");
  EXPECT_EQ(r.host.PollKey(kWaiting), "");
  EXPECT_EQ(r.host.PollKey(kBusy), kEsc);
  EXPECT_EQ(r.host.PollKey(kBusy), "");
  EXPECT_EQ(r.host.PollKey(kWaiting), kEnter);
  EXPECT_EQ(r.host.PollKey(kWaiting), "");
  EXPECT_EQ(r.host.PollKey(kBusy), "x");
  EXPECT_EQ(r.host.PollKey(kBusy), "");  // a done script ends only at a waiting poll
  EXPECT_EQ(r.EndStatus(kWaiting), 0);
}

TEST(HeadlessHost, ClickStepsEachHoldForTwoReads) {
  Runner r("click 100 50\nkey x\n");
  MouseSample moved = r.host.ReadMouse();  // the move, at the first read
  EXPECT_EQ(moved.x, 100);
  EXPECT_EQ(moved.y, 50);
  EXPECT_FALSE(moved.left);
  EXPECT_EQ(r.host.PollKey(kWaiting), "");  // the key waits for the hold
  EXPECT_FALSE(r.Reads(2).left);
  EXPECT_TRUE(r.host.ReadMouse().left);  // the press
  EXPECT_TRUE(r.Reads(2).left);
  EXPECT_EQ(r.host.PollKey(kWaiting), "");
  MouseSample released = r.host.ReadMouse();
  EXPECT_FALSE(released.left);
  EXPECT_EQ(released.x, 100);
  EXPECT_EQ(r.host.PollKey(kWaiting), "");
  r.Reads(2);
  EXPECT_EQ(r.host.PollKey(kWaiting), "x");
}

TEST(HeadlessHost, MouseCommandsRunAtWaitingPollsToo) {
  Runner r("move 5 6\npress right\nkey x\n");
  EXPECT_EQ(r.host.PollKey(kWaiting), "");  // the move, then its hold
  EXPECT_EQ(r.host.PollKey(kWaiting), "");
  MouseSample s = r.Reads(2);
  EXPECT_EQ(s.x, 5);
  EXPECT_FALSE(s.right);
  EXPECT_EQ(r.host.PollKey(kWaiting), "");  // the press
  s = r.Reads(2);
  EXPECT_TRUE(s.right);
  EXPECT_FALSE(s.left);
  EXPECT_EQ(r.host.PollKey(kWaiting), "x");
}

// A window that waits for a button to be let go reads only the mouse; when the script
// ends with the button held, the run ends there as at a waiting poll.
TEST(HeadlessHost, AScriptEndingWithAButtonHeldEndsInTheHold) {
  Runner r("move 5 6\npress\n", {.mouse = true, .stuckSeconds = 5});
  r.Reads(3);                    // the move and its hold, then the press
  EXPECT_TRUE(r.Reads(2).left);  // its hold: the program sees the press
  try {
    for (int i = 0; i < 1000; ++i) r.host.ReadMouse();
    ADD_FAILURE() << "the run did not end";
  } catch (const HostEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
}

TEST(HeadlessHost, WithoutMouseNothingWaitsForMouseReads) {
  Runner r("click 1 1\nkey x\n", {.mouse = false});
  EXPECT_EQ(r.host.MouseButtonCount(), 0);
  EXPECT_EQ(r.host.PollKey(kWaiting), "x");
}

TEST(HeadlessHost, ProgramQuitNamesTheFirstCommandNotCarriedOut) {
  Runner r("key a\ntype bc\n");
  r.host.PollKey(kWaiting);
  r.host.PollKey(kWaiting);
  HostEnd end = r.host.ProgramQuit();
  EXPECT_EQ(end.status, 3);
  EXPECT_THAT(end.message, HasSubstr("line 2 (type bc) was not carried out"));
  r.host.PollKey(kWaiting);
  EXPECT_EQ(r.host.ProgramQuit().status, 0);
}

TEST(HeadlessHost, StuckWhenNoCommandCanBeCarriedOut) {
  Runner r("busy key Esc\n", {.mouse = true, .stuckSeconds = 0.05});
  try {
    for (;;) r.host.PollKey(kWaiting);  // a window waiting for a key that only a busy poll gets
  } catch (const HostEnd& end) {
    EXPECT_EQ(end.status, 1);
    EXPECT_THAT(end.message, HasSubstr("stuck"));
    EXPECT_THAT(end.message, HasSubstr("line 1 (busy key Esc)"));
  }
}

TEST(HeadlessHost, DiskCommandsGoToTheProgramAndItsRefusalNamesTheLine) {
  std::vector<std::pair<char, int>> changes;
  ProgramView program;
  program.changeDisk = [&](char drive, int disk) {
    if (drive == 'Q') throw std::runtime_error("drive Q: is not a floppy drive");
    changes.emplace_back(drive, disk);
  };
  HeadlessHost host(ParseScript("disk A 3\ndisk B next\ndisk A eject\ndisk Q 1\n"), {}, program);
  try {
    host.PollKey(kWaiting);
    ADD_FAILURE() << "no failure";
  } catch (const HostEnd& end) {
    EXPECT_EQ(end.status, 1);
    EXPECT_THAT(end.message, HasSubstr("line 4 (disk Q 1): drive Q: is not a floppy drive"));
  }
  using Change = std::pair<char, int>;
  EXPECT_EQ(changes, (std::vector<Change>{{'A', 3}, {'B', kNextDisk}, {'A', kEjectDisk}}));
}

TEST(HeadlessHost, ShotTextAndStatusWriteWhatTheProgramShows) {
  testing::TempFolder dir;
  Frame frame;
  frame.graphics = true;
  ProgramView program;
  program.frame = &frame;
  program.status = [] { return std::string("mode=graphics\n"); };
  std::string d = dir.path().string();
  HeadlessHost host(
      ParseScript("shot " + d + "/s.png\ntext " + d + "/t.txt\nstatus " + d + "/st.txt\n"), {},
      program);
  try {
    host.PollKey(kWaiting);
  } catch (const HostEnd&) {
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "s.png"));
  EXPECT_EQ(testing::ReadText(dir / "t.txt"), std::string(30, '\n'));
  EXPECT_EQ(testing::ReadText(dir / "st.txt"), "mode=graphics\n");
}

}  // namespace
}  // namespace corvane

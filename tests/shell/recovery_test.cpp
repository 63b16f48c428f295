#include "shell/recovery.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "state.h"
#include "support/fake_host.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::FakeHost;

// An operation that fails the given number of times before it succeeds.
struct Flaky {
  int failures = 0;
  int runs = 0;
  int Run() {
    ++runs;
    if (runs <= failures) throw CriticalError(kErrDiskNotReady, "Drive not ready");
    return runs;
  }
};

// Where a guarded stretch ended: "done" when the operation came through.
std::string Outcome(const std::function<void()>& stretch) {
  try {
    stretch();
    return "done";
  } catch (const WriteTestEnd&) {
    return "WriteTestEnd";
  } catch (const AbandonOperation&) {
    return "AbandonOperation";
  } catch (const BackupDialogStart&) {
    return "BackupDialogStart";
  } catch (const PrintingDone&) {
    return "PrintingDone";
  } catch (const CriticalError& failure) {
    return "CriticalError" + std::to_string(failure.code);
  }
}

TEST(Recovery, ArmingReplacesAndDisarmingLeavesNone) {
  FakeHost host;
  EXPECT_EQ(ArmedHandler(), Handler::None);
  ArmHandler(Handler::DiskNotReady);
  ArmHandler(Handler::PrinterNotReady);
  EXPECT_EQ(ArmedHandler(), Handler::PrinterNotReady);
  DisarmHandler();
  EXPECT_EQ(ArmedHandler(), Handler::None);
}

TEST(Recovery, RetryRunsTheFailedOperationAgainUntilItSucceeds) {
  struct Case {
    Handler handler;
    std::string answer;
    long beeps;
  };
  for (const Case& c : {Case{Handler::DiskNotReady, kEnter, 2}, Case{Handler::DiskNotReady, "o", 2},
                        Case{Handler::PrinterNotReady, "y", 0}}) {
    FakeHost host;
    ArmHandler(c.handler);
    host.Key(c.answer);
    host.Key(c.answer);
    Flaky op{2};
    EXPECT_EQ(Guarded([&] { return op.Run(); }), 3);
    EXPECT_EQ(op.runs, 3);
    EXPECT_EQ(host.beepCount, c.beeps);
    EXPECT_EQ(ArmedHandler(), c.handler);
  }
}

TEST(Recovery, EachHandlerResumesAtItsRecoveryPointAndStaysArmed) {
  struct Case {
    Handler handler;
    std::string key;
    std::string outcome;
  };
  for (const Case& c : {Case{Handler::DiskNotReady, kEsc, "AbandonOperation"},
                        Case{Handler::PrinterNotReady, "n", "PrintingDone"},
                        Case{Handler::CreateDir, kEnter, "BackupDialogStart"},
                        Case{Handler::AccessDir, kEnter, "BackupDialogStart"}}) {
    FakeHost host;
    ArmHandler(c.handler);
    host.Key(c.key);
    Flaky op{1};
    EXPECT_EQ(Outcome([&] { Guarded([&] { return op.Run(); }); }), c.outcome);
    EXPECT_EQ(op.runs, 1);
    EXPECT_EQ(ArmedHandler(), c.handler);
  }
}

TEST(Recovery, WithNoHandlerTheFailurePassesThroughAsItWasRaised) {
  FakeHost host;
  Flaky op{1};
  EXPECT_EQ(Outcome([&] { Guarded([&] { return op.Run(); }); }), "CriticalError71");
  EXPECT_THROW(Guarded([] { throw FileError(kErrFileNotFound, "File not found"); }), FileError);
  EXPECT_EQ(host.waitingPolls, 0);
}

// The three ways a Cancel in the disk-not-ready box ends work: a restore of all files
// loses only the file that failed; a failure in the restore's own steps ends it.
TEST(Recovery, AbandoningEndsOnlyTheInnermostSubOperation) {
  struct Case {
    std::string failingStep;
    std::vector<std::string> done;
    bool restoreAbandoned;
  };
  for (const Case& c :
       {Case{"FILE2", {"FILE1", "FILE3", "end"}, false}, Case{"catalogue", {}, true},
        Case{"", {"FILE1", "FILE2", "FILE3", "end"}, false}}) {
    FakeHost host;
    host.Key(kEsc);
    std::vector<std::string> done;
    int failures = 1;
    auto step = [&](const std::string& name) {
      Guarded([&] {
        if (name == c.failingStep && failures-- > 0)
          throw CriticalError(kErrDiskNotReady, "Drive not ready");
      });
      done.push_back(name);
    };
    ArmHandler(Handler::DiskNotReady);
    bool abandoned = Abandonable([&] {
      step("catalogue");
      done.pop_back();
      for (const char* file : {"FILE1", "FILE2", "FILE3"}) Abandonable([&] { step(file); });
      done.push_back("end");
    });
    EXPECT_EQ(done, c.done) << c.failingStep;
    EXPECT_EQ(abandoned, c.restoreAbandoned) << c.failingStep;
  }
}

}  // namespace
}  // namespace corvane

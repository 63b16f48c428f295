/*
 * Runs operations that fail in a known way through Guarded, with the user's answers queued on a
 * fake host beforehand. On a failure the armed handler shows its message, then either lets the
 * operation run again or throws a type that names the point where work resumes. Abandonable stops
 * an abandoned operation there and reports it as true. The armed handler is shared program state:
 * a test arms it before the guarded call, and it stays armed afterwards, whether that call returns
 * or throws.
 */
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
    // The run is counted before the test, so with failures = 2 runs 1 and 2 throw and run 3
    // returns 3.
    if (runs <= failures) throw CriticalError(kErrDiskNotReady, "Drive not ready");
    return runs;
  }
};

// Where a guarded stretch ended: "done" when the operation came through.
std::string Outcome(const std::function<void()>& stretch) {
  // An exception of a type not listed here goes on to the test and fails it.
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
  // There is one slot and no stack: disarming after this leaves None, not the disk handler armed
  // first.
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
  // Two failures need two answers. The disk box beeps for each of them, the printer's question not
  // at all.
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
    // A single run shows that the handler left the operation instead of repeating it.
    EXPECT_EQ(op.runs, 1);
    EXPECT_EQ(ArmedHandler(), c.handler);
  }
}

TEST(Recovery, WithNoHandlerTheFailurePassesThroughAsItWasRaised) {
  FakeHost host;
  Flaky op{1};
  EXPECT_EQ(Outcome([&] { Guarded([&] { return op.Run(); }); }), "CriticalError71");
  EXPECT_THROW(Guarded([] { throw FileError(kErrFileNotFound, "File not found"); }), FileError);
  // No handler means no message, so nothing waited for a key.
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
        // The name is compared first, so the one failure is kept for the step that is meant to
        // fail.
        if (name == c.failingStep && failures-- > 0)
          throw CriticalError(kErrDiskNotReady, "Drive not ready");
      });
      // Reached only when the guarded step came through; an abandoned step leaves by exception and
      // is not listed. With FILE2 failing, the inner Abandonable stops the exception and the loop
      // goes on to FILE3.
      done.push_back(name);
    };
    ArmHandler(Handler::DiskNotReady);
    bool abandoned = Abandonable([&] {
      step("catalogue");
      // Takes the catalogue off again so that the list holds just the files. If the catalogue step
      // fails, this line is skipped and the list stays empty.
      done.pop_back();
      for (const char* file : {"FILE1", "FILE2", "FILE3"}) Abandonable([&] { step(file); });
      done.push_back("end");
    });
    EXPECT_EQ(done, c.done) << c.failingStep;
    EXPECT_EQ(abandoned, c.restoreAbandoned) << c.failingStep;
  }
}

// The text lines of a message box of k rows (the empty one included) while it is up,
// without the panel's edges.
std::vector<std::string> BoxRows(int k) {
  std::vector<std::string> rows;
  for (int i = 1; i < k; ++i) {
    // The rows lie around row 15: k = 4 reads rows 14 to 16, k = 5 rows 14 to 17.
    std::string row = testing::RowText(15 + i - k / 2);
    // RowText gives the panel's edges as question marks, so a text that itself starts or ends with
    // one would lose it here.
    std::size_t start = row.find_first_not_of("? ");
    std::size_t end = row.find_last_not_of("? ");
    rows.push_back(start == std::string::npos ? "" : row.substr(start, end - start + 1));
  }
  return rows;
}

TEST(Recovery, HandlerMessagesNameTheirDriveAndDirectory) {
  struct Case {
    Handler handler;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {Handler::DiskNotReady,
       {"Disk not ready in A.", "Fix situation, then press",
        "ENTER to continue or Esc to cancel operation."}},
      {Handler::CreateDir,
       {"Unable to create subdirectory", "A:\\BAD",
        "Name is probably an invalid or illegal name."}},
      {Handler::AccessDir,
       {"Unable to access subdirectory", "A:\\BAD",
        "Name is probably an invalid or illegal name."}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    S.TargetDrive = "A";
    S.TargetDir = "A:\\BAD";
    ArmHandler(c.handler);
    const auto before = testing::Pixels();
    std::vector<std::string> shown;
    // The rows are read from a callback because the box is gone by the time Guarded ends.
    host.Then([&] { shown = BoxRows(4); });
    // Both keys are queued so that one script serves the three handlers: Esc cancels the disk box,
    // Enter closes the directory boxes.
    host.Key(kEsc);
    host.Key(kEnter);
    Flaky op{1};
    // Outcome is called here just to catch what the handler throws; its result is not needed.
    Outcome([&] { Guarded([&] { return op.Run(); }); });
    EXPECT_EQ(shown, c.rows);
    EXPECT_EQ(testing::Pixels(), before);
  }
}

TEST(Recovery, ReportTellsWhatFailedAndItsNumber) {
  FakeHost host;
  const auto before = testing::Pixels();
  std::vector<std::string> shown;
  host.Then([&] { shown = BoxRows(4); });
  host.Key(kEnter);
  ReportFailure(FileError(kErrPathNotFound, "Path not found"));
  EXPECT_EQ(shown, (std::vector<std::string>{"The operation could not be completed.",
                                             "Path not found", "Error 76."}));
  EXPECT_EQ(testing::Pixels(), before);

  // A long text is cut into lines that fit the box, after a blank or a backslash.
  const std::string path = "C:\\" + std::string(40, 'A') + "\\" + std::string(40, 'B');
  // The message has 95 characters. The first line takes 55 of them, up to and including the
  // backslash, and the other 40 go on the next, which makes four text rows and so k = 5.
  host.Then([&] { shown = BoxRows(5); });
  host.Key(kEnter);
  ReportFailure(CriticalError(kErrDiskNotReady, "Not ready: " + path));
  EXPECT_EQ(shown, (std::vector<std::string>{"The operation could not be completed.",
                                             "Not ready: C:\\" + std::string(40, 'A') + "\\",
                                             std::string(40, 'B'), "Error 71."}));
}

}  // namespace
}  // namespace corvane

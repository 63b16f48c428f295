/*
 * Puts text files through scratch files and checks what stays behind when a run closes, discards
 * or is killed. UseScratchJournal does two jobs here: it clears up what ended runs noted in the
 * journal folder, and it has this process note its own named scratch files there. A second call
 * therefore stands for the next start of the program. The tests then compare the host folders with
 * the names that should remain.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "dos/dos_fixture.h"
#include "dos/drives.h"
#include "dos/host_calls.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

class ScratchJournalTest : public DosTest {
 protected:
  ScratchJournalTest() { MakeFolder("journal"); }
  ~ScratchJournalTest() override { UseScratchJournal(""); }

  std::string JournalFolder() const { return Host("journal").string(); }
  std::set<std::string> Names(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host(folder)))
      names.insert(entry.path().filename());
    return names;
  }
  // Joins the journal files in whatever order the folder gives them, so the tests search the text
  // for one line; with no file it is empty.
  std::string Journals() const {
    std::string text;
    for (const auto& entry : fs::directory_iterator(Host("journal")))
      text += Contents("journal/" + entry.path().filename().string());
    return text;
  }
  // Runs `work` in a child process, which ends it at once, as a killed run would end:
  // nothing of the program gets to clean up.
  template <class Work>
  void KilledRun(Work work) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      work();
      ::_exit(0);
    }
    int status = 0;
    // Once the child has been waited for, its descriptors are closed and any flock held through
    // them is gone, as after a real kill.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
  }
};

TEST_F(ScratchJournalTest, ANamedScratchFileIsNotedWhileItExists) {
  // Forces a scratch file that has a name in the folder; a nameless one would not show in Names.
  FindDrive('C')->namelessScratch = false;
  UseScratchJournal(JournalFolder());
  MakeFileWith("c/LIST.DAT", "old");
  {
    TextFile out("C:\\LIST.DAT", OpenMode::Replace);
    out.WriteLine("new");
    std::set<std::string> names = Names("c");
    ASSERT_EQ(names.size(), 2u);
    std::string scratch = *names.begin();  // the hidden name sorts first
    EXPECT_EQ(scratch.front(), '.');
    EXPECT_NE(Journals().find("/c/" + scratch + "\n"), std::string::npos);
    out.Close();
  }
  EXPECT_EQ(Names("c"), (std::set<std::string>{"LIST.DAT"}));
  EXPECT_EQ(Journals(), "");
}

// A scratch file that cannot be removed at once stays noted, and the next start removes it.
TEST_F(ScratchJournalTest, AScratchFileThatCouldNotBeRemovedGoesAtTheNextStart) {
  FindDrive('C')->namelessScratch = false;
  UseScratchJournal(JournalFolder());
  MakeFileWith("c/LIST.DAT", "old");
  {
    TextFile out("C:\\LIST.DAT", OpenMode::Replace);
    out.WriteLine("new");
    // The count starts here, so it is the first host call of Discard that fails.
    sys::FailCall(1, EIO);  // the removal
    out.Discard();
    sys::FailCall(0, 0);
  }
  EXPECT_EQ(Names("c").size(), 2u);
  EXPECT_NE(Journals().find("/c/.crvn-scratch-"), std::string::npos);
  UseScratchJournal(JournalFolder());
  EXPECT_EQ(Names("c"), (std::set<std::string>{"LIST.DAT"}));
  EXPECT_EQ(Contents("c/LIST.DAT"), "old");
}

TEST_F(ScratchJournalTest, TheNextStartRemovesTheScratchFilesOfAKilledRun) {
  MakeFileWith("c/LIST.DAT", "old");
  // It looks like a temporary file, but no journal names it, so it has to survive.
  MakeFileWith("c/CRVN0001.TMP", "a user's file");
  KilledRun([&] {
    FindDrive('C')->namelessScratch = false;
    UseScratchJournal(JournalFolder());
    TextFile out("C:\\LIST.DAT", OpenMode::Replace);
    out.WriteLine("new");
    ::_exit(0);  // killed with the file still open
  });
  EXPECT_EQ(Names("c").size(), 3u);  // the killed run's scratch file is still there
  UseScratchJournal(JournalFolder());
  EXPECT_EQ(Names("c"), (std::set<std::string>{"CRVN0001.TMP", "LIST.DAT"}));
  EXPECT_EQ(Contents("c/LIST.DAT"), "old");
  // The dead run's journal file is gone, and starting a journal makes no new file by itself.
  EXPECT_TRUE(Names("journal").empty());
}

TEST_F(ScratchJournalTest, AKilledRunWithANamelessScratchFileLeavesNothing) {
  MakeFileWith("c/LIST.DAT", "old");
  KilledRun([&] {
    UseScratchJournal(JournalFolder());
    TextFile out("C:\\LIST.DAT", OpenMode::Replace);
    out.WriteLine("new");
    ::_exit(0);  // killed with the file still open
  });
  // No new journal is started before this look: the nameless file vanished with the process that
  // held it open.
  EXPECT_EQ(Names("c"), (std::set<std::string>{"LIST.DAT"}));
  EXPECT_EQ(Contents("c/LIST.DAT"), "old");
}

// Only the program's own scratch files go, and only those of runs that ended.
TEST_F(ScratchJournalTest, OnlyScratchFilesOfEndedRunsAreRemoved) {
  MakeFileWith("c/.crvn-scratch-1-2-3-4.tmp", "left by a killed run");
  MakeFileWith("c/.crvn-scratch-5-6-7-8.tmp", "in use by a running program");
  MakeFileWith("c/KEEP.TXT", "a user's file");
  // KEEP.TXT is noted too: a place in a dead run's journal is not enough, the name must also be a
  // scratch file's.
  MakeFileWith("journal/scratch-1.lst", Host("c/.crvn-scratch-1-2-3-4.tmp").string() + "\n" +
                                            Host("c/KEEP.TXT").string() + "\n");
  MakeFileWith("journal/scratch-5.lst", Host("c/.crvn-scratch-5-6-7-8.tmp").string() + "\n");
  // A flock belongs to the open file description, so this lock stands against another open of the
  // same file even within this process, as a running program's would.
  int running = ::open(Host("journal/scratch-5.lst").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);
  UseScratchJournal(JournalFolder());
  ::close(running);
  EXPECT_EQ(Names("c"), (std::set<std::string>{".crvn-scratch-5-6-7-8.tmp", "KEEP.TXT"}));
  EXPECT_EQ(Names("journal"), (std::set<std::string>{"scratch-5.lst"}));
}

}  // namespace
}  // namespace corvane

// What the DOS services answer with folder listings kept (brought up to date by the
// host's change notices and by the program's own changes) is what they answer after
// every folder is read afresh, whatever another program and the program itself
// changed between two calls.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos_fixture.h"
#include "dos/listing.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

// Who makes the other program's changes.
enum class Changer { ThisThread, OtherThread, OtherProcess };

// Host folders below c, and the DOS folders they are. The aliases of the two long names
// come one after the other (FO~PF206, FO~PF207), and a real name FO~PF206 pushes both one
// along: its coming and going moves the names that the two folders are shown under.
const std::vector<std::string> kHostFolders = {"", "A", "A/B", "C", "folder 16266", "folder 28448"};
const std::vector<std::string> kDosFolders = {"C:\\",          "C:\\A\\",        "C:\\A\\B\\",
                                              "C:\\C\\",       "C:\\FO~PF206\\", "C:\\FO~PF207\\",
                                              "C:\\FO~PF208\\"};
// Host names: plain, lower case, clashing, long, hidden, not 8.3, one taking an alias.
const std::vector<std::string> kHostNames = {
    "F1.TXT", "f1.txt", "F2.DAT",    "Long name.txt", "README",       ".hidden",
    "x.y.z",  "SUB",    "Other.Txt", "NEW.TXT",       "LONGNA~1.TXT", "FO~PF206"};
// DOS names the program uses.
const std::vector<std::string> kDosNames = {"F1.TXT",  "F2.DAT",    "README",       "SUB",
                                            "NEW.TXT", "OTHER.TXT", "LONGNA~1.TXT", "LONGNA~2.TXT",
                                            "X.TXT",   "FO~PF206"};

class KeptListingTest : public DosTest {
 protected:
  KeptListingTest() {
    M.dos.settleNs = 0;
    for (const std::string& folder : kHostFolders) MakeFolder("c/" + folder);
    MakeFile("c/FO~PF206", 1);
    // What a path's file reads as is copied out to D:, outside the tree compared.
    MakeFolder("d");
    Mount({{'C', "c"}, {'A', "a", false, true}, {'D', "d"}});
  }

  template <class T>
  const T& Pick(std::mt19937& random, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  }
  std::string HostPath(std::mt19937& random) {
    std::string folder = Pick(random, kHostFolders);
    return "c/" + (folder.empty() ? "" : folder + "/") + Pick(random, kHostNames);
  }
  std::string DosPath(std::mt19937& random) {
    return Pick(random, kDosFolders) + Pick(random, kDosNames);
  }

  // One change by another program.
  void HostChange(std::mt19937& random) {
    fs::path path = Host(HostPath(random));
    std::error_code ignored;
    switch (random() % 7) {
      case 0:
      case 1:
        if (fs::symlink_status(path, ignored).type() == fs::file_type::regular ||
            !fs::exists(fs::symlink_status(path, ignored))) {
          MakeFile(fs::relative(path, root_).string(), random() % 3000, 'h');
          Stamp(fs::relative(path, root_).string(), 600000000 + random() % 600000000);
        }
        break;
      case 2:
        fs::remove(path, ignored);
        break;
      case 3:
        fs::rename(path, Host(HostPath(random)), ignored);
        break;
      case 4:
        ::chmod(path.c_str(), random() % 2 ? 0444 : 0644);
        break;
      case 5:
        fs::create_directory(path, ignored);
        break;
      case 6:
        fs::create_symlink(Host(HostPath(random)), path, ignored);
        break;
    }
  }

  // The same, made by another thread or process, which has ended before the program goes on.
  void HostChangeBy(Changer who, std::mt19937& random) {
    if (who == Changer::ThisThread) return HostChange(random);
    std::mt19937 theirs(random());
    if (who == Changer::OtherThread) {
      std::thread([&] { HostChange(theirs); }).join();
      return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      HostChange(theirs);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }

  // One change by the program itself; its failures are part of what is compared later.
  void OwnChange(std::mt19937& random) {
    try {
      switch (random() % 5) {
        case 0:
          CopyFile(DosPath(random), DosPath(random));
          break;
        case 1:
          Kill(DosPath(random));
          break;
        case 2:
          Name(DosPath(random), DosPath(random));
          break;
        case 3:
          MkDir(DosPath(random));
          break;
        case 4:
          TextFile(DosPath(random), OpenMode::Append).WriteLine("own");
          break;
      }
    } catch (const DosFailure&) {
    }
  }

  // Everything the services tell of the tree. First what each path's file reads as, before
  // the searches below look into every folder: a read finds its way through the folders as
  // the calls before it left them.
  std::string Observe() {
    std::ostringstream seen;
    for (const std::string& folder : kDosFolders) {
      for (const std::string& name : kDosNames) {
        const int copied = CopyFile(folder + name, "D:\\SEEN");
        seen << " " << copied;
        if (copied == 0) seen << ":" << std::hash<std::string>{}(Contents("d/SEEN"));
      }
    }
    seen << "\n";
    for (const std::string& folder : kDosFolders) {
      seen << folder << ":";
      for (int code = FindFirst(folder + "*.*", kAttrHidden | kAttrSystem | kAttrDirectory);
           code == 0; code = FindNext()) {
        std::uint16_t low = 0, high = 0;
        FoundSize(low, high);
        seen << " " << FoundName() << "/" << FoundAttribute() << "/" << low + 65536 * high;
      }
      seen << "\n";
      for (const std::string& name : kDosNames) {
        int month = 0, day = 0, year = 0;
        FileDate(folder + name, month, day, year);
        seen << " " << name << ":" << FileExists(folder + name) << DirExists(folder + name) << "/"
             << month << "-" << day << "-" << year;
      }
      seen << "\n";
    }
    return seen.str();
  }

  void CheckSeed(unsigned seed, Changer who = Changer::ThisThread) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Observe();
    for (int group = 0; group < 40; ++group) {
      SCOPED_TRACE(group);
      int steps = 1 + static_cast<int>(random() % 4);
      for (int step = 0; step < steps; ++step) {
        if (random() % 2) {
          HostChangeBy(who, random);
        } else {
          OwnChange(random);
        }
        if (random() % 2) Observe();  // the kept listings are used between changes too
      }
      std::string kept = Observe();
      ForgetAllListings();
      ASSERT_EQ(kept, Observe());
    }
  }
};

TEST_F(KeptListingTest, AnswersAreThoseOfAFreshReadingWithNotices) {
  Observe();
  ASSERT_FALSE(M.dos.watched.empty()) << "this host's file system sends no notices";
  for (unsigned seed = 1; seed <= 6; ++seed) CheckSeed(seed);
}

// Another thread's or process's changes are seen as well: the host's signal that a
// notice came has reached the program before the changer's end lets it go on.
TEST_F(KeptListingTest, AnswersAreThoseOfAFreshReadingWhoeverChanges) {
  Observe();
  ASSERT_FALSE(M.dos.watched.empty()) << "this host's file system sends no notices";
  for (unsigned seed = 11; seed <= 13; ++seed) CheckSeed(seed, Changer::OtherThread);
  for (unsigned seed = 21; seed <= 23; ++seed) CheckSeed(seed, Changer::OtherProcess);
}

// A child process shares the program's notices, but their signal still goes to the
// parent: the child's own calls see every change all the same. (What a child reads of
// the notices the parent no longer gets: each child starts from listings read afresh.)
TEST_F(KeptListingTest, AForkedChildAnswersAsAFreshReadingDoes) {
  for (unsigned seed = 31; seed <= 36; ++seed) {
    SCOPED_TRACE(seed);
    ForgetAllListings();
    Observe();
    ASSERT_FALSE(M.dos.watched.empty()) << "this host's file system sends no notices";
    const pid_t child = ::fork();
    if (child == 0) {
      std::mt19937 random(seed);
      for (int step = 0; step < 6; ++step) {
        HostChange(random);
        Observe();
      }
      std::string kept = Observe();
      ForgetAllListings();
      ::_exit(kept == Observe() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// A folder large enough that the program's own changes to it go through every step of
// its kept entries (the side part for additions, its merges, the removed ones left out
// once many went) answers as a fresh reading does.
TEST_F(KeptListingTest, AnswersInALargeFolderAreThoseOfAFreshReading) {
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    MakeFile("c/A/" + (i % 3 == 0   ? "P" + n + ".TXT"
                       : i % 3 == 1 ? "l" + n + ".txt"
                                    : "long " + n),
             1);
  }
  MakeFile("c/SRC.TXT", 5);
  auto name = [](std::mt19937& random) {
    unsigned n = random() % 600;
    return "C:\\A\\" + std::string(n % 2 ? "P" : "L") + std::to_string(n) + ".TXT";
  };
  auto observe = [&] {
    std::ostringstream seen;
    for (int code = FindFirst("C:\\A\\*.*", kAttrHidden | kAttrDirectory); code == 0;
         code = FindNext())
      seen << " " << FoundName();
    for (int i = 0; i < 600; i += 7) {
      std::string path = "C:\\A\\P" + std::to_string(i) + ".TXT";
      seen << " " << FileExists(path);
    }
    return seen.str();
  };
  std::mt19937 random(7);
  observe();
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    for (int step = 0; step < 150; ++step) {
      try {
        switch (random() % (round < 3 ? 4 : 6)) {  // the later rounds mostly remove
          case 0:
          case 1:
            CopyFile("C:\\SRC.TXT", name(random));
            break;
          case 2:
            Name(name(random), name(random));
            break;
          case 3:
            TextFile(name(random), OpenMode::Output).WriteLine("own");
            break;
          default:
            Kill(name(random));
            break;
        }
      } catch (const DosFailure&) {
      }
      if (step % 10 == 0) observe();
    }
    std::string kept = observe();
    ForgetAllListings();
    ASSERT_EQ(kept, observe());
  }
}

// Where the host sends no change notices, the folders' change times tell.
TEST_F(KeptListingTest, AnswersAreThoseOfAFreshReadingWithoutNotices) {
  M.dos.noticesFailed = true;
  M.dos.settleNs = 20'000'000;
  for (unsigned seed = 101; seed <= 104; ++seed) CheckSeed(seed);
}

}  // namespace
}  // namespace corvane

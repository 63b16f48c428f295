// Damaged images give DOS failures or critical errors, never a crash, a hang or a write
// outside the image; a program stopped at any host call leaves at worst clusters that
// no file owns.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "dos/fat_dir.h"
#include "dos/fat_walk.h"
#include "dos/host_calls.h"
#include "dos/image_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::FsckFindings;
using testing::ImageTest;

// Where the files of the base image are.
struct Places {
  FatLayout layout;
  FatEntry a, sub, b;
};

Places PlacesOf(const std::string& image) {
  FatDisk disk(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), false);
  Places p;
  p.layout = disk.Layout();
  std::vector<FatEntry> root = ListDir(disk, FatDir{});
  p.a = *FindEntry(root, "A.TXT");
  p.sub = *FindEntry(root, "SUB");
  std::vector<FatEntry> inner = ListDir(disk, FatDir{p.sub.cluster});
  p.b = *FindEntry(inner, "B.TXT");
  return p;
}

std::uint8_t* At(std::string& image, std::uint64_t offset) {
  return reinterpret_cast<std::uint8_t*>(image.data()) + offset;
}

// Sets a FAT entry in both copies.
void SetFat(std::string& image, const FatLayout& l, std::uint16_t cluster, std::uint16_t value) {
  testing::SetFat(At(image, 0), l, cluster, value);
}

// Makes the change once on a fresh disk to count its host calls, then again from a
// fresh disk with each of those calls failing in turn (and, `sticky`, every call after
// it), checking what is left each time.
void EachCallFailing(const std::function<void()>& fresh, const std::function<void()>& change,
                     bool sticky, const std::function<void()>& check) {
  fresh();
  sys::ResetCalls();
  change();
  const std::uint64_t calls = sys::Calls();
  for (std::uint64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    fresh();
    sys::FailCall(n, EIO, sticky);
    try {
      change();
    } catch (const DosFailure&) {
    }
    sys::FailCall(0, 0);
    check();
  }
}

class ImageDamageTest : public ImageTest {
 protected:
  // The disk out of the drive, where fsck may find lost clusters at worst.
  void EjectAndJudge() {
    EjectDisk('A');
    std::vector<std::string> findings = FsckFindings(Image());
    EXPECT_TRUE(testing::OnlyLostClusters(findings)) << ::testing::PrintToString(findings);
  }
  // Calls made on the same disk after a failure, which must all go through.
  static void After(const std::function<void()>& calls) {
    try {
      calls();
    } catch (const DosFailure& failure) {
      ADD_FAILURE() << "after the failure: " << failure.what();
    }
  }
  // A 360 KB disk of the program's own: A.TXT of three clusters and C.TXT in the root,
  // B.TXT of two clusters in SUB.
  std::string BaseImage() {
    MountImages(360);
    MakeFile("c/A.TXT", 2500, 'a');
    MakeFile("c/B.TXT", 1500, 'b');
    MakeFileWith("c/C.TXT", "c\r\n");
    MkDir("A:\\SUB");
    EXPECT_EQ(CopyFile("C:\\A.TXT", "A:\\A.TXT"), 0);
    EXPECT_EQ(CopyFile("C:\\C.TXT", "A:\\C.TXT"), 0);
    EXPECT_EQ(CopyFile("C:\\B.TXT", "A:\\SUB\\B.TXT"), 0);
    EjectDisk('A');
    return Contents(Image());
  }

  // The disk as `base` holds it, in the drive again.
  void PutBack(const std::string& base) {
    std::ofstream(Image(), std::ios::binary | std::ios::trunc) << base;
    MountImages(360);
  }

  // Every service on every name of the disk, and changes to it; failures are expected.
  void UseEveryService() {
    MakeFileWith("c/NEW.TXT", std::string(3000, 'n'));
    std::uint16_t f = 0, t = 0, b = 0, s = 0;
    std::vector<std::function<void()>> uses = {
        [&] { DiskFreeSpace("A", f, t, b, s); },
        [] {
          for (int code = FindFirst("A:\\*.*", 16); code == 0; code = FindNext()) {
            FoundAttribute();
            FoundName();
          }
        },
        [] { FindFirst("A:\\SUB\\*.*", 16); },
        [] { DirExists("A:\\SUB"); },
        [] { FileExists("A:\\SUB\\B.TXT"); },
        [] {
          int m = 0, d = 0, y = 0;
          FileDate("A:\\A.TXT", m, d, y);
        },
        [] { CopyFile("A:\\A.TXT", "C:\\OUT.TXT"); },
        [] { CopyFile("A:\\SUB\\B.TXT", "C:\\OUT.TXT"); },
        [] {
          TextFile in("A:\\C.TXT", OpenMode::Input);
          while (!in.Eof()) in.ReadLine();
        },
        [] { CopyFile("C:\\NEW.TXT", "A:\\NEW.TXT"); },
        [] { CopyFile("C:\\NEW.TXT", "A:\\A.TXT"); },
        [] { SafeCopyFile("C:\\NEW.TXT", "A:\\SUB\\B.TXT"); },
        [] {
          TextFile log("A:\\SUB\\LOG.TXT", OpenMode::Append);
          log.WriteLine("log");
        },
        [] { Name("A:\\C.TXT", "A:\\SUB\\C.TXT"); },
        [] { MkDir("A:\\SUB\\DEEPER"); },
        [] { Kill("A:\\*.*"); },
        [] { Kill("A:\\SUB\\*.*"); },
    };
    for (std::size_t i = 0; i < uses.size(); ++i) {
      SCOPED_TRACE(i);
      try {
        uses[i]();
      } catch (const DosFailure&) {
      }
    }
  }
};

TEST_F(ImageDamageTest, DamagedImagesGiveDosOrCriticalErrorsOnly) {
  const std::string base = BaseImage();
  const Places p = PlacesOf(base);
  const FatLayout& l = p.layout;
  const std::uint16_t past = static_cast<std::uint16_t>(l.LastCluster() + 1);
  const std::uint16_t aLast = static_cast<std::uint16_t>(p.a.cluster + 2);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    bool formatted;  // the disk still has a usable boot sector and FAT
    bool aReads;     // A.TXT still reads back whole
  } cases[] = {
      {"a FAT loop", [&](std::string& i) { SetFat(i, l, aLast, p.a.cluster); }, true, false},
      {"a chain into itself", [&](std::string& i) { SetFat(i, l, p.a.cluster, p.a.cluster); }, true,
       false},
      {"a chain past the end", [&](std::string& i) { SetFat(i, l, p.a.cluster, past); }, true,
       false},
      {"cluster 0 in a chain", [&](std::string& i) { SetFat(i, l, p.a.cluster, 0); }, true, false},
      {"cluster 1 in a chain", [&](std::string& i) { SetFat(i, l, p.a.cluster, 1); }, true, false},
      {"a bad cluster in a chain", [&](std::string& i) { SetFat(i, l, p.a.cluster, 0xFF7); }, true,
       false},
      {"an entry pointing past the disk",
       [&](std::string& i) { PutLe16(At(i, p.a.slot + 26), 4000); }, true, false},
      {"an entry of cluster 1", [&](std::string& i) { PutLe16(At(i, p.a.slot + 26), 1); }, true,
       false},
      {"a size beyond its chain", [&](std::string& i) { PutLe32(At(i, p.a.slot + 28), 9000000); },
       true, false},
      {"a size and no cluster", [&](std::string& i) { PutLe16(At(i, p.a.slot + 26), 0); }, true,
       false},
      {"a directory pointing past the disk",
       [&](std::string& i) { PutLe16(At(i, p.sub.slot + 26), 4000); }, true, true},
      {"a directory at the root's cluster 0",
       [&](std::string& i) { PutLe16(At(i, p.sub.slot + 26), 0); }, true, true},
      {"a directory whose chain loops",
       [&](std::string& i) { SetFat(i, l, p.sub.cluster, p.sub.cluster); }, true, true},
      {"a directory that holds itself",
       [&](std::string& i) {
         At(i, p.b.slot)[11] = kAttrDirectory;
         PutLe16(At(i, p.b.slot + 26), p.sub.cluster);
       },
       true, true},
      {"zero sectors per cluster", [](std::string& i) { i[13] = 0; }, false, false},
      {"zero bytes per sector", [](std::string& i) { i[11] = i[12] = 0; }, false, false},
      {"a FAT larger than the disk", [](std::string& i) { i[22] = i[23] = '\xFF'; }, false, false},
      {"more sectors than the image has", [](std::string& i) { PutLe16(At(i, 19), 1000); }, true,
       true},
      {"a truncated image", [](std::string& i) { i.resize(8192); }, true, false},
      {"an image cut inside its FAT", [](std::string& i) { i.resize(1000); }, false, false},
      {"only a boot sector", [](std::string& i) { i.resize(512); }, false, false},
      {"an empty file", [](std::string& i) { i.clear(); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image = base;
    c.damage(image);
    // The reader on its own, as the fuzz target drives it.
    ImageWalk walk = WalkImage(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
    EXPECT_EQ(walk.directories > 0, c.formatted);
    EXPECT_TRUE(c.aReads || walk.failures > 0);
    // The program's services on it.
    fs::remove(Host("damaged.img"));
    MakeFileWith("damaged.img", image);
    MountFile("damaged.img");
    std::uint16_t f = 0, t = 0, b = 0, s = 0;
    EXPECT_EQ(testing::CriticalCode([&] { DiskFreeSpace("A", f, t, b, s); }),
              c.formatted ? 0 : kErrDeviceIo);
    int copied = 1;
    int critical = testing::CriticalCode([&] { copied = CopyFile("A:\\A.TXT", "C:\\READ.TXT"); });
    if (c.aReads) {
      EXPECT_EQ(copied, 0);
      EXPECT_TRUE(Contents("c/READ.TXT") == Contents("c/A.TXT"));
    } else {
      EXPECT_TRUE(critical != 0 || copied != 0);
    }
    UseEveryService();
    EjectDisk('A');
    EXPECT_EQ(fs::file_size(Host("damaged.img")), image.size()) << "a write outside the image";
  }
}

TEST_F(ImageDamageTest, EntriesPastAnEndMarkStayFree) {
  std::string image = BaseImage();
  const Places p = PlacesOf(image);
  // A stray entry after the root's end mark, as a careless writer leaves one.
  std::uint64_t stray = p.layout.RootOffset() + 5 * 32;
  std::memcpy(At(image, stray), "STRAY   TXT", 11);
  std::ofstream(Image(), std::ios::binary | std::ios::trunc) << image;
  MountImages(360);
  EXPECT_EQ(FileExists("A:\\STRAY.TXT"), 0);
  ASSERT_EQ(CopyFile("C:\\C.TXT", "A:\\D.TXT"), 0);
  EXPECT_EQ(FileExists("A:\\STRAY.TXT"), 0);
  EjectDisk('A');
  EXPECT_EQ(FsckFindings(Image()), std::vector<std::string>{});
}

// A stop at any host call of a change (as a kill would leave the image: nothing of
// what came after reaches it) leaves at worst clusters that no file owns; the files the
// change does not touch read back whole, and a file replaced beside is old or new.
TEST_F(ImageDamageTest, AStopAtAnyHostCallLeavesAtWorstLostClusters) {
  const std::string base = BaseImage();
  MakeFile("c/BIG.BIN", 20000, 'g');
  MakeFile("c/SMALL.TXT", 700, 's');
  const std::string a = Contents("c/A.TXT"), b = Contents("c/B.TXT"), c3 = "c\r\n";
  auto none = [] {};
  struct Case {
    const char* what;
    std::function<void()> prepare;  // not stopped
    std::function<void()> change;
    std::map<std::string, std::vector<std::string>> kept;  // image path: what it may hold
  } cases[] = {
      {"a new file",
       none,
       [] { CopyFile("C:\\BIG.BIN", "A:\\BIG.BIN"); },
       {{"A.TXT", {a}}, {"SUB/B.TXT", {b}}, {"C.TXT", {c3}}}},
      {"a file copied over",
       none,
       [] { CopyFile("C:\\BIG.BIN", "A:\\A.TXT"); },
       {{"SUB/B.TXT", {b}}, {"C.TXT", {c3}}}},
      {"a file replaced beside",
       none,
       [] { SafeCopyFile("C:\\BIG.BIN", "A:\\SUB\\B.TXT"); },
       {{"A.TXT", {a}}, {"SUB/B.TXT", {b, std::string(20000, 'g')}}, {"C.TXT", {c3}}}},
      {"a text file replaced",
       none,
       [] {
         TextFile out("A:\\C.TXT", OpenMode::Replace);
         out.Write(std::string(3000, 'r'));
         out.Close();
       },
       {{"A.TXT", {a}}, {"SUB/B.TXT", {b}}, {"C.TXT", {c3, std::string(3000, 'r')}}}},
      {"a text file written",
       none,
       [] {
         TextFile out("A:\\SUB\\NEW.TXT", OpenMode::Output);
         out.Write(std::string(1000, 'o'));
         out.Write(std::string(1000, 'p'));
       },
       {{"A.TXT", {a}}, {"SUB/B.TXT", {b}}, {"C.TXT", {c3}}}},
      {"a file deleted", none, [] { Kill("A:\\A.TXT"); }, {{"SUB/B.TXT", {b}}, {"C.TXT", {c3}}}},
      {"a file moved",
       none,
       [] { Name("A:\\A.TXT", "A:\\SUB\\A.TXT"); },
       {{"SUB/B.TXT", {b}}, {"C.TXT", {c3}}}},
      {"a file moved over another",
       none,
       [] { Name("A:\\C.TXT", "A:\\SUB\\B.TXT"); },
       {{"A.TXT", {a}}}},
      {"a directory made",
       none,
       [] { MkDir("A:\\SUB\\NEWDIR"); },
       {{"A.TXT", {a}}, {"SUB/B.TXT", {b}}, {"C.TXT", {c3}}}},
      {"a directory grown",
       [] {  // SUB's one cluster full: ".", "..", B.TXT and 29 more
         for (int i = 0; i < 29; ++i) CopyFile("C:\\C.TXT", "A:\\SUB\\S" + std::to_string(i));
       },
       [] { CopyFile("C:\\SMALL.TXT", "A:\\SUB\\LAST.TXT"); },
       {{"A.TXT", {a}}, {"SUB/B.TXT", {b}}, {"C.TXT", {c3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = [&] {
      PutBack(base);
      c.prepare();
    };
    EachCallFailing(fresh, c.change, true, [&] {
      EjectAndJudge();
      fs::remove_all(Host("out"));
      ASSERT_EQ(testing::Shell("mcopy -s -n -i " + testing::Quoted(Image()) + " ::/ " +
                               testing::Quoted(Host("out")))
                    .status,
                0);
      for (const auto& [path, allowed] : c.kept) {
        std::string now = Contents("out/" + path);
        EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), now) != allowed.end())
            << path << " holds " << now.size() << " bytes";
      }
    });
  }
}

// A host call that fails once leaves the disk as the program then goes on to see it:
// what it writes next never carries bytes of the write that failed (an entry whose
// clusters went back to the free ones), so the disk stays whole but for lost clusters.
TEST_F(ImageDamageTest, AWriteThatFailsOnceIsNotCarriedByTheWritesAfterIt) {
  const std::string base = BaseImage();
  MakeFile("c/BIG.BIN", 20000, 'g');
  MakeFile("c/SMALL.TXT", 700, 's');
  const std::string a = Contents("c/A.TXT"), b = Contents("c/B.TXT");
  const std::string small = Contents("c/SMALL.TXT");
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a new file", [] { CopyFile("C:\\BIG.BIN", "A:\\BIG.BIN"); }},
      {"a new file beside", [] { SafeCopyFile("C:\\BIG.BIN", "A:\\NEW.BIN"); }},
      {"a file replaced beside", [] { SafeCopyFile("C:\\BIG.BIN", "A:\\SUB\\B.TXT"); }},
      {"a text file appended",
       [] {
         TextFile out("A:\\C.TXT", OpenMode::Append);
         out.Write(std::string(3000, 'r'));
         out.Close();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = [&] { PutBack(base); };
    EachCallFailing(fresh, c.change, false, [&] {
      // What follows on the same disk, in the same run.
      After([] {
        CopyFile("C:\\SMALL.TXT", "A:\\AFTER.TXT");
        CopyFile("C:\\SMALL.TXT", "A:\\SUB\\AFTER.TXT");
      });
      EjectAndJudge();
      EXPECT_EQ(testing::McopyOut(Image(), "::/A.TXT"), a);
      EXPECT_EQ(testing::McopyOut(Image(), "::/AFTER.TXT"), small);
      EXPECT_EQ(testing::McopyOut(Image(), "::/SUB/AFTER.TXT"), small);
      std::string nowB = testing::McopyOut(Image(), "::/SUB/B.TXT");
      EXPECT_TRUE(nowB == b || nowB == std::string(20000, 'g')) << nowB.size() << " bytes";
    });
  }
}

// A rename whose writes fail on the way is done or not done, never half: the file is
// under its old name or its new one, and a file it replaces is there until it is.
TEST_F(ImageDamageTest, ARenameThatFailsOnTheWayLeavesTheFileUnderOneOfItsNames) {
  const std::string base = BaseImage();
  const std::string a = Contents("c/A.TXT"), b = Contents("c/B.TXT"), c3 = "c\r\n";
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    std::map<std::string, std::string> before, after;  // image path: bytes ("" none)
  } cases[] = {
      {"into another folder",
       "A:\\A.TXT",
       "A:\\SUB\\A.TXT",
       {{"A.TXT", a}, {"SUB/A.TXT", ""}},
       {{"A.TXT", ""}, {"SUB/A.TXT", a}}},
      {"over a file of another folder",
       "A:\\C.TXT",
       "A:\\SUB\\B.TXT",
       {{"C.TXT", c3}, {"SUB/B.TXT", b}},
       {{"C.TXT", ""}, {"SUB/B.TXT", c3}}},
      {"over a file of its own folder",
       "A:\\C.TXT",
       "A:\\A.TXT",
       {{"C.TXT", c3}, {"A.TXT", a}},
       {{"C.TXT", ""}, {"A.TXT", c3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = [&] { PutBack(base); };
    EachCallFailing(
        fresh, [&] { Name(c.from, c.to); }, false,
        [&] {
          EjectAndJudge();
          std::map<std::string, std::string> now;
          for (const auto& [path, bytes] : c.before)
            now[path] = testing::McopyOut(Image(), "::/" + path);
          EXPECT_TRUE(now == c.before || now == c.after) << ::testing::PrintToString(now);
        });
  }
}

// A folder that a failed write did not grow on the disk is not grown in the program's
// FAT either: what goes into the folder next is on the disk when it is taken out.
TEST_F(ImageDamageTest, AFolderGrownByAFailedWriteTakesNoEntryTheDiskWouldLose) {
  const std::string base = BaseImage();
  MakeFile("c/SMALL.TXT", 700, 's');
  const std::string a = Contents("c/A.TXT");
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a file copied in", [] { CopyFile("C:\\SMALL.TXT", "A:\\SUB\\LAST.TXT"); }},
      {"a folder made", [] { MkDir("A:\\SUB\\NEWDIR"); }},
      {"a text file made", [] { TextFile("A:\\SUB\\LOG.TXT", OpenMode::Output).WriteLine("x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = [&] {
      PutBack(base);
      // SUB's one cluster full: ".", "..", B.TXT and 29 more.
      for (int i = 0; i < 29; ++i) CopyFile("C:\\C.TXT", "A:\\SUB\\S" + std::to_string(i));
    };
    EachCallFailing(fresh, c.change, false, [&] {
      // A move into the folder writes entries only, no FAT.
      After([] { Name("A:\\A.TXT", "A:\\SUB\\MOVED.TXT"); });
      EjectAndJudge();
      EXPECT_TRUE(testing::McopyOut(Image(), "::/SUB/MOVED.TXT") == a) << "the moved file is gone";
    });
  }
}

// A cluster that a change took for a folder goes back to the free ones when the change
// fails, on the disk too once the FAT is next written: no cluster is left that no file
// owns.
TEST_F(ImageDamageTest, AClusterTakenForAFolderGoesBackWhenTheChangeFails) {
  const std::string base = BaseImage();
  MakeFile("c/SMALL.TXT", 700, 's');
  struct Case {
    const char* what;
    bool fullSub;  // SUB's one cluster full, so that it grows
    std::function<void()> change;
  } cases[] = {
      {"a folder made", false, [] { MkDir("A:\\SUB\\NEWDIR"); }},
      {"a folder made in a full one", true, [] { MkDir("A:\\SUB\\NEWDIR"); }},
      {"a file copied into a full folder", true,
       [] { CopyFile("C:\\SMALL.TXT", "A:\\SUB\\LAST.TXT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = [&] {
      PutBack(base);
      for (int i = 0; c.fullSub && i < 29; ++i)
        CopyFile("C:\\C.TXT", "A:\\SUB\\S" + std::to_string(i));
    };
    EachCallFailing(fresh, c.change, false, [&] {
      // A write after it, with the FAT.
      EXPECT_EQ(CopyFile("C:\\SMALL.TXT", "A:\\AFTER.TXT"), 0);
      EjectDisk('A');
      EXPECT_EQ(FsckFindings(Image()), std::vector<std::string>{});
    });
  }
}

// The clusters of a file replaced, copied over or deleted, and the one taken for a new
// folder, are free on the disk once the change is done, even when a host call on the way
// fails once and nothing is written after it: the image is clean as the change leaves
// it, not only after a later write.
TEST_F(ImageDamageTest, AChangeThatFailsOnceLeavesNoClusterThatNoFileOwns) {
  const std::string base = BaseImage();
  MakeFile("c/BIG.BIN", 20000, 'g');
  MakeFile("c/SMALL.TXT", 700, 's');
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a file replaced beside", [] { SafeCopyFile("C:\\SMALL.TXT", "A:\\SUB\\B.TXT"); }},
      {"a bigger file replaced beside", [] { SafeCopyFile("C:\\BIG.BIN", "A:\\A.TXT"); }},
      {"a file copied over", [] { CopyFile("C:\\SMALL.TXT", "A:\\A.TXT"); }},
      {"a file deleted", [] { Kill("A:\\SUB\\B.TXT"); }},
      {"a file moved over another", [] { Name("A:\\C.TXT", "A:\\A.TXT"); }},
      {"a folder made", [] { MkDir("A:\\SUB\\NEWDIR"); }},
      {"a folder made in the root", [] { MkDir("A:\\NEWDIR"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = [&] { PutBack(base); };
    EachCallFailing(fresh, c.change, false, [&] {
      EjectDisk('A');
      EXPECT_EQ(FsckFindings(Image()), std::vector<std::string>{});
    });
  }
}

// A write whose entry lies far from the FAT (so that the two go in two writes) and
// fails after the FAT went leaves the file's chain as long as its size says: the FAT is
// put back, and only clusters that no file owns may be left.
TEST_F(ImageDamageTest, AWriteThatFailsBetweenTheFatAndAFarEntryPutsTheFatBack) {
  const std::string base = BaseImage();
  // Clusters up to 64 KB past the FAT taken, so that FAR's one lies beyond.
  MakeFile("c/BIG.BIN", 70000, 'g');
  const std::string kept = std::string(1023, 'k') + "\r\n";  // two clusters' worth and a bit
  struct Case {
    const char* what;
    std::string before;  // FAR\LOG.TXT
    std::function<void()> change;
  } cases[] = {
      {"an append into a new cluster", kept,
       [] {
         TextFile log("A:\\FAR\\LOG.TXT", OpenMode::Append);
         log.WriteLine(std::string(1500, 'n'));
       }},
      {"a Ctrl+Z alone in the last cluster taken off", std::string(1024, 'k') + "\x1A",
       [] { TextFile("A:\\FAR\\LOG.TXT", OpenMode::Append).WriteLine("x"); }},
      {"a file copied over", kept, [] { CopyFile("C:\\BIG.BIN", "A:\\FAR\\LOG.TXT"); }},
      {"a file replaced beside", kept, [] { SafeCopyFile("C:\\BIG.BIN", "A:\\FAR\\LOG.TXT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fresh = [&] {
      PutBack(base);
      ASSERT_EQ(CopyFile("C:\\BIG.BIN", "A:\\BIG.BIN"), 0);
      MkDir("A:\\FAR");
      TextFile("A:\\FAR\\LOG.TXT", OpenMode::Output).Write(c.before);
    };
    EachCallFailing(fresh, c.change, false, [&] { EjectAndJudge(); });
  }
}

}  // namespace
}  // namespace corvane

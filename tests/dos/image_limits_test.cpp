// Image disks at their limits: full disks, the root's fixed entries, write protection,
// locks, no disk and unformatted disks, a drive of one image or device.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "dos/host_calls.h"
#include "dos/host_io.h"
#include "dos/image_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CriticalCode;
using testing::FsckFindings;
using testing::ImageTest;
using testing::StatementCode;

class ImageLimitsTest : public ImageTest {
 protected:
  std::uint16_t free = 0, total = 0, bytes = 0, sectors = 0;
  void Measure() { DiskFreeSpace("A", free, total, bytes, sectors); }
  std::uint32_t ClusterBytes() const { return std::uint32_t{bytes} * sectors; }
};

TEST_F(ImageLimitsTest, AFullDiskStopsExactlyWhereItsFreeClustersEnd) {
  for (int sizeKB : {360, 1440}) {
    SCOPED_TRACE(sizeKB);
    fs::remove_all(Host("a"));
    MakeFolder("a");
    MountImages(sizeKB);
    MakeFile("c/FIRST.BIN", 3000, 'f');
    ASSERT_EQ(CopyFile("C:\\FIRST.BIN", "A:\\FIRST.BIN"), 0);
    Measure();
    const std::size_t room = std::size_t{free} * ClusterBytes();
    std::string big(room + 100, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    MakeFileWith("c/BIG.BIN", big);
    EXPECT_EQ(CopyFile("C:\\BIG.BIN", "A:\\BIG.BIN"), -1);
    Measure();
    EXPECT_EQ(free, 0);
    EjectDisk('A');
    EXPECT_EQ(FsckFindings(Image()), std::vector<std::string>{});
    EXPECT_EQ(testing::McopyOut(Image(), "::/BIG.BIN"), big.substr(0, room));
    InsertDisk('A', 1);
    // Replacing it with a file of exactly the room fits, its own clusters counted.
    MakeFileWith("c/EXACT.BIN", big.substr(0, room));
    EXPECT_EQ(CopyFile("C:\\EXACT.BIN", "A:\\BIG.BIN"), 0);
    EXPECT_EQ(StatementCode([] { MkDir("A:\\NOROOM"); }), kErrDiskFull);
    {
      // An append ends the last line first (CR LF), then the last cluster's slack
      // still takes bytes.
      TextFile log("A:\\FIRST.BIN", OpenMode::Append);
      std::string tail(ClusterBytes() - 3002 % ClusterBytes(), 't');
      log.Write(tail);
      EXPECT_EQ(StatementCode([&] { log.Write("xy"); }), kErrDiskFull);
      EXPECT_EQ(StatementCode([&] { log.Write("x"); }), kErrDiskFull);
    }
    // No room beside a file for its complete copy: nothing changes.
    EXPECT_EQ(SafeCopyFile("C:\\FIRST.BIN", "A:\\FIRST.BIN"), kNoRoomBeside);
    EjectDisk('A');
    EXPECT_EQ(FsckFindings(Image()), std::vector<std::string>{});
  }
}

// A safe copy without room beside the file it would replace tells whether it would fit
// in its place (kNoRoomBeside: copying in place is worth asking for) or not (kNoRoom),
// onto an image and from one onto a floppy of folders, and changes nothing either way.
TEST_F(ImageLimitsTest, ASafeCopyWithoutRoomTellsWhetherItWouldFitInPlace) {
  struct Case {
    const char* source;
    const char* target;
    std::uint32_t newClusters;  // the old file has 100, and 10 more are free
    int expected;
  } cases[] = {
      {"C:\\NEW.BIN", "A:\\OLD.BIN", 120, kNoRoom},
      {"C:\\NEW.BIN", "A:\\OLD.BIN", 105, kNoRoomBeside},
      {"A:\\NEW.BIN", "A:\\OLD.BIN", 120, kNoRoom},
      {"A:\\NEW.BIN", "A:\\OLD.BIN", 105, kNoRoomBeside},
      {"A:\\NEW.BIN", "B:\\OLD.BIN", 120, kNoRoom},
      {"A:\\NEW.BIN", "B:\\OLD.BIN", 105, kNoRoomBeside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target + " " + std::to_string(c.newClusters));
    for (const char* folder : {"a", "b"}) {
      fs::remove_all(Host(folder));
      MakeFolder(folder);
    }
    Mount({{'C', "c", false, false, 1440},
           {'A', "a", false, true, 360, DiskKind::Images},
           {'B', "b", false, true, 360, DiskKind::Folders}});
    const std::uint32_t cluster = 1024;
    const std::string drive(c.target, 2);
    MakeFile("c/OLD.BIN", 100 * cluster, 'o');
    MakeFile("c/NEW.BIN", c.newClusters * cluster, 'n');
    ASSERT_EQ(CopyFile("C:\\OLD.BIN", c.target), 0);
    if (c.source[0] == 'A') {
      ASSERT_EQ(CopyFile("C:\\NEW.BIN", c.source), 0);
    }
    DiskFreeSpace(drive, free, total, bytes, sectors);
    ASSERT_EQ(ClusterBytes(), cluster);
    MakeFile("c/FILL.BIN", (free - 10u) * cluster, 'f');
    ASSERT_EQ(CopyFile("C:\\FILL.BIN", drive + "\\FILL.BIN"), 0);

    EXPECT_EQ(SafeCopyFile(c.source, c.target), c.expected);
    DiskFreeSpace(drive, free, total, bytes, sectors);
    EXPECT_EQ(free, 10);
    ASSERT_EQ(CopyFile(c.target, "C:\\BACK.BIN"), 0);
    EXPECT_EQ(Contents("c/BACK.BIN"), Contents("c/OLD.BIN"));
    // What it says of the copy in place holds.
    EXPECT_EQ(CopyFile(c.source, c.target), c.expected == kNoRoomBeside ? 0 : -1);
  }
}

TEST_F(ImageLimitsTest, TheRootHoldsItsFixedNumberOfEntries) {
  struct Case {
    int sizeKB;
    int rootEntries;
  } cases[] = {{360, 112}, {1440, 224}};
  MakeFile("c/SRC.TXT", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeKB);
    fs::remove_all(Host("a"));
    MakeFolder("a");
    MountImages(c.sizeKB);
    EXPECT_EQ(FreeEntries("A:\\"), c.rootEntries);
    for (int i = 0; i < c.rootEntries; ++i) {
      ASSERT_EQ(CopyFile("C:\\SRC.TXT", "A:\\F" + std::to_string(i)), 0) << i;
    }
    EXPECT_EQ(FreeEntries("A:\\"), 0);
    EXPECT_EQ(CopyFile("C:\\SRC.TXT", "A:\\ONEMORE.TXT"), -1);
    EXPECT_EQ(SafeCopyFile("C:\\SRC.TXT", "A:\\ONEMORE.TXT"), kNoRoomBeside);
    EXPECT_EQ(StatementCode([] { TextFile("A:\\ONEMORE.TXT", OpenMode::Output); }),
              kErrTooManyFiles);
    EXPECT_EQ(StatementCode([] { MkDir("A:\\ONEMORE"); }), kErrTooManyFiles);
    EXPECT_EQ(CopyFile("C:\\SRC.TXT", "A:\\F1"), 0);  // an existing entry is still written
    Name("A:\\F1", "A:\\RENAMED");                    // in place, in a full root
    Kill("A:\\F2");
    EXPECT_EQ(FreeEntries("A:\\"), 1);
    EXPECT_EQ(CopyFile("C:\\SRC.TXT", "A:\\ONEMORE.TXT"), 0);
    EXPECT_EQ(FreeEntries("A:\\"), 0);
    EjectDisk('A');
    EXPECT_EQ(FsckFindings(Image()), std::vector<std::string>{});
    EXPECT_EQ(testing::MdirNames(Image()).size(), static_cast<std::size_t>(c.rootEntries));
  }
}

TEST_F(ImageLimitsTest, ASubdirectoryGrowsByWholeClusters) {
  MountImages(360);  // 1024-byte clusters: 32 entries each
  MkDir("A:\\SUB");
  EXPECT_EQ(FreeEntries("A:\\SUB"), kEntriesUnbounded);
  EXPECT_EQ(FreeEntries("A:\\NONE"), 0);
  MakeFile("c/SRC.TXT", 10);
  Measure();
  const std::uint16_t before = free;
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(CopyFile("C:\\SRC.TXT", "A:\\SUB\\F" + std::to_string(i)), 0);
  Measure();
  EXPECT_EQ(before - free, 30);  // "." and ".." and 30 files: still one cluster
  ASSERT_EQ(CopyFile("C:\\SRC.TXT", "A:\\SUB\\F30"), 0);
  Measure();
  EXPECT_EQ(before - free, 32);
  EjectDisk('A');
  EXPECT_EQ(FsckFindings(Image()), std::vector<std::string>{});
  EXPECT_EQ(testing::MdirNames(Image(), "::/SUB").size(), 31u);
}

TEST_F(ImageLimitsTest, AWriteProtectedImageReadsButEveryWriteIsACriticalError) {
  MountImages();
  MakeFileWith("c/IN.TXT", "line\r\n");
  MakeFile("c/SRC.TXT", 1);
  ASSERT_EQ(CopyFile("C:\\IN.TXT", "A:\\IN.TXT"), 0);
  std::string before = Contents(Image());
  std::vector<std::function<void()>> protections = {
      [&] { MountImages(1440, true); },  // the drive's ro
      [&] {
        // A disk whose image may not be written (a real one: its write tab set).
        MountImages();
        if (::geteuid() != 0) {
          fs::permissions(Image(), fs::perms::owner_read | fs::perms::group_read);
          MountImages();
        } else {
          Mount({{'C', "c", false, false, 1440}, {'A', "a", true, true, 1440, DiskKind::Images}});
        }
      },
  };
  for (std::size_t p = 0; p < protections.size(); ++p) {
    SCOPED_TRACE(p);
    protections[p]();
    TextFile in("A:\\IN.TXT", OpenMode::Input);
    EXPECT_EQ(in.ReadLine(), "line");
    EXPECT_EQ(CopyFile("A:\\IN.TXT", "C:\\COPY.TXT"), 0);
    for (auto& [name, write] : testing::WritesToA()) {
      SCOPED_TRACE(name);
      EXPECT_EQ(CriticalCode(write), kErrPermissionDenied);
    }
    EjectDisk('A');
    EXPECT_EQ(Contents(Image()), before);
  }
}

TEST_F(ImageLimitsTest, ALockedImageIsAGeneralFailureUntilItIsFree) {
  MountImages();
  // While the drive holds the image, nobody else gets it for writing.
  Fd other(::open(Image().c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(other.Ok());
  EXPECT_NE(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  EjectDisk('A');
  ASSERT_EQ(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  // Locked by another program: every access fails, and works once the lock is gone.
  InsertDisk('A', 1);
  EXPECT_EQ(CriticalCode([] { FileExists("A:\\X.TXT"); }), kErrDeviceIo);
  EXPECT_EQ(CriticalCode([] { DirExists("A:\\"); }), kErrDeviceIo);
  std::uint16_t f = 0, t = 0, b = 0, s = 0;
  EXPECT_EQ(CriticalCode([&] { DiskFreeSpace("A", f, t, b, s); }), kErrDeviceIo);
  ::flock(other.Get(), LOCK_UN);
  EXPECT_EQ(DirExists("A:\\"), -1);
  // A second drive of the same image is a second program writing it.
  Mount({{'C', "c", false, false, 1440},
         {'A', "a", false, true, 1440, DiskKind::Images},
         {'B', "a", false, true, 1440, DiskKind::Images}});
  EXPECT_EQ(DirExists("A:\\"), -1);
  EXPECT_EQ(CriticalCode([] { DirExists("B:\\"); }), kErrDeviceIo);
}

TEST_F(ImageLimitsTest, NoDiskIsNotReadyAndAnUnformattedOneAGeneralFailure) {
  MountImages();
  EjectDisk('A');
  EXPECT_EQ(DiskInDrive('A'), 0);
  EXPECT_EQ(CriticalCode([] { FileExists("A:\\X"); }), kErrDiskNotReady);
  EXPECT_EQ(CriticalCode([] { FindFirst("A:\\*.*", 0); }), kErrDiskNotReady);
  // A file of the drive's own that is no FAT12 disk is never formatted by the program.
  std::string zeros(1474560, '\0');
  MakeFileWith("blank.img", zeros);
  MountFile("blank.img");
  EXPECT_EQ(DiskInDrive('A'), 1);
  std::uint16_t f = 0, t = 0, b = 0, s = 0;
  std::vector<std::function<void()>> accesses = {
      [&] { DiskFreeSpace("A", f, t, b, s); },
      [] { FileExists("A:\\X"); },
      [] { DirExists("A:\\"); },
      [] { FindFirst("A:\\*.*", 16); },
      [] { MkDir("A:\\NEW"); },
      [] { CopyFile("C:\\NONE", "A:\\X"); },
  };
  MakeFile("c/NONE", 1);
  for (std::size_t i = 0; i < accesses.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CriticalCode(accesses[i]), kErrDeviceIo);
  }
  InsertNextDisk('A');
  EXPECT_EQ(CriticalCode(accesses[0]), kErrDeviceIo);
  EXPECT_EQ(Contents("blank.img"), zeros);
}

TEST_F(ImageLimitsTest, ADiskChangeReadsTheOneImageAfresh) {
  std::string image = Mformat("one.img", 720);
  MountFile("one.img");
  EXPECT_EQ(FileExists("A:\\NEW.TXT"), 0);
  std::uint16_t f = 0, t = 0, b = 0, s = 0;
  DiskFreeSpace("A", f, t, b, s);
  EXPECT_EQ(t, 713);
  // Another program writes the disk while it is out of the drive.
  EjectDisk('A');
  MakeFileWith("NEW.TXT", "new");
  ASSERT_EQ(testing::Shell("mcopy -i " + testing::Quoted(image) + " " +
                           testing::Quoted(Host("NEW.TXT")) + " ::/")
                .status,
            0);
  InsertNextDisk('A');
  EXPECT_EQ(DiskInDrive('A'), 1);
  EXPECT_EQ(FileExists("A:\\NEW.TXT"), -1);
  // A new disk of another size in the drive: its size comes from its boot sector.
  fs::remove(image);
  Mformat("one.img", 1440);
  InsertDisk('A', 1);
  EXPECT_EQ(FileExists("A:\\NEW.TXT"), 0);
  DiskFreeSpace("A", f, t, b, s);
  EXPECT_EQ(t, 2847);
}

TEST_F(ImageLimitsTest, ADiskChangedUnderAnOpenFileIsNotReady) {
  MountImages();
  TextFile out("A:\\LOG.TXT", OpenMode::Output);
  out.WriteLine("first");
  InsertNextDisk('A');
  EXPECT_EQ(CriticalCode([&] { out.WriteLine("x"); }), kErrDiskNotReady);
  InsertDisk('A', 1);
  EXPECT_EQ(CriticalCode([&] { out.WriteLine("x"); }), kErrDiskNotReady);
  out.Close();
  EXPECT_EQ(testing::McopyOut(Image(), "::/LOG.TXT"), "first\r\n");
}

// A drive of a block device: a loop device over an image where the machine allows one,
// and always an image reached through a link, as /dev/disk/by-id names a device.
TEST_F(ImageLimitsTest, ABlockDeviceOrALinkToOneIsADiskOfItsOwnSize) {
  std::string image = Mformat("device.img", 1440);
  fs::create_symlink(image, Host("by-id"));
  MountFile("by-id");
  MakeFileWith("c/NOTE.TXT", "through the link");
  ASSERT_EQ(CopyFile("C:\\NOTE.TXT", "A:\\NOTE.TXT"), 0);
  EjectDisk('A');
  EXPECT_EQ(testing::McopyOut(image, "::/NOTE.TXT"), "through the link");

  testing::ShellRun loop = testing::Shell("losetup --find --show " + testing::Quoted(image));
  std::string device = loop.output.substr(0, loop.output.find('\n'));
  if (loop.status != 0 || device.rfind("/dev/loop", 0) != 0) {
    GTEST_SKIP() << "no loop device on this machine: " << loop.output;
  }
  struct Detach {
    std::string device;
    ~Detach() { testing::Shell("losetup -d " + testing::Quoted(device)); }
  } detach{device};
  Mount({{'C', "c", false, false, 1440}, {'A', device, false, true, 1440, DiskKind::File}});
  std::uint16_t f = 0, t = 0, b = 0, s = 0;
  DiskFreeSpace("A", f, t, b, s);
  EXPECT_EQ(t, 2847);
  EXPECT_EQ(FileExists("A:\\NOTE.TXT"), -1);
  ASSERT_EQ(CopyFile("C:\\NOTE.TXT", "A:\\SECOND.TXT"), 0);
  EjectDisk('A');
  EXPECT_EQ(FsckFindings(device), std::vector<std::string>{});
  EXPECT_EQ(testing::McopyOut(device, "::/SECOND.TXT"), "through the link");
}

// On a device, a write that failed may show only when its disk is flushed: when it is
// taken out, changed, or at the end. The end of the run tells of each such drive once.
TEST_F(ImageLimitsTest, AFlushThatFailsIsToldAtTheEndAndOnlyForAWrittenDisk) {
  struct Case {
    const char* name;
    void (*leave)();
  } cases[] = {
      {"taken out", [] { EjectDisk('A'); }},
      {"changed", [] { InsertNextDisk('A'); }},
      {"at the end", [] {}},
  };
  for (const Case& c : cases) {
    for (bool written : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (written ? ", written" : ", only read"));
      MountImages();
      if (written) {
        TextFile out("A:\\LOG.TXT", OpenMode::Output);
        out.WriteLine("line");
        out.Close();
      } else {
        FileExists("A:\\LOG.TXT");
      }
      sys::FailCall(1, EIO);
      c.leave();
      std::vector<UnflushedDisk> told = FlushDisks();
      sys::FailCall(0, 0);
      if (written) {
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].drive, 'A');
        EXPECT_EQ(told[0].error, EIO);
      } else {
        EXPECT_TRUE(told.empty());
      }
      EXPECT_TRUE(FlushDisks().empty());  // told once
    }
  }
}

}  // namespace
}  // namespace corvane

// A backup across two floppies, then a restore disk by disk into an emptied tree: on
// floppies whose disks are folders, and on floppies whose disks are FAT12 images.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "dos/host_calls.h"
#include "restore/restore_fixture.h"
#include "support/fat_tools.h"
#include "support/headless.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// What a file must have when it comes back. The tests compare the bytes exactly and the time in
// whole seconds.
struct Original {
  std::string bytes;
  std::time_t time;
};

// Three files too big for one 1440 KB disk together, and small ones two levels down.
std::map<std::string, Original> Tree() {
  // The big files hold 614400, 615400 and 616400 bytes. Two of them make 1229800 and fit on a 1440
  // KB disk, the three make 1846200 and do not, so the backup has to go on to a second disk. Each
  // has its own fill letter and length, so copies that were swapped would show.
  std::map<std::string, Original> tree;
  for (int k = 0; k < 3; ++k) {
    std::string bytes(600 * 1024 + k * 1000, static_cast<char>('a' + k));
    bytes[k * 7] = '\r';
    tree["DATA/BIG" + std::to_string(k) + ".BIN"] = {bytes, LocalTime(1996, 3 + k, 10 + k, 8 + k)};
  }
  tree["DATA/SUB/NOTE.TXT"] = {"a note\r\n", LocalTime(1997, 1, 15, 9, 41) + 37};  // odd second
  // A file of no bytes, the only file of its folder: it comes back only if the backup records it
  // and the restore makes both SUB and DEEP.
  tree["DATA/SUB/DEEP/EMPTY.DAT"] = {"", LocalTime(1995, 12, 31, 23, 59)};
  return tree;
}

void Write(const fs::path& c, const std::map<std::string, Original>& tree) {
  for (const auto& [path, file] : tree) {
    fs::create_directories((c / path).parent_path());
    // The stream is a temporary, closed at the end of this statement. The time has to be set after
    // that, because a later flush of the bytes would move it again.
    std::ofstream(c / path, std::ios::binary) << file.bytes;
    const timespec times[2] = {{file.time, 0}, {file.time, 0}};
    ::utimensat(AT_FDCWD, (c / path).c_str(), times, 0);
  }
}

// Builds script lines for a key pressed several times: Keys("Tab", 2) gives "key Tab" on two
// lines, and 0 times gives an empty string.
std::string Keys(const std::string& name, int times) {
  std::string lines;
  for (int i = 0; i < times; ++i) lines += "key " + name + "\n";
  return lines;
}

// The name becomes part of the test's name, where gtest takes letters, digits and underscores. The
// flag picks the drive option and the checks that need the FAT tools.
struct Floppies {
  const char* name;
  bool images;
};

class RestoreRoundTrip : public ::testing::TestWithParam<Floppies> {};

INSTANTIATE_TEST_SUITE_P(Disks, RestoreRoundTrip,
                         ::testing::Values(Floppies{"Folders", false}, Floppies{"Images", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Backs up in one run, deletes the source, restores in a second run and compares with the tree
// kept in memory. The two runs share nothing but the folder, so what comes back has passed through
// the disks.
TEST_P(RestoreRoundTrip, TwoFloppiesBackUpAndRestoreEveryFileWithItsTime) {
  const bool images = GetParam().images;
  if (images && !HaveFatTools()) GTEST_SKIP() << "mtools and dosfstools are not installed";
  TempFolder dir;
  fs::create_directories(dir / "C");
  fs::create_directories(dir / "A");
  const std::vector<std::string> drives = {"--drive", "C=$DIR/C", "--floppy",
                                           images ? "A=$DIR/A,img" : "A=$DIR/A"};
  const std::map<std::string, Original> tree = Tree();
  Write(dir / "C", tree);

  // Ten backspaces clear a field as long as a date like 01-01-1980, which is earlier than the date
  // of each file in the tree. The screen is saved to new_disk.txt before the disk is changed, so
  // that the box asking for it can be checked afterwards.
  const std::string backup = "key Alt+B\n" + Keys("Backspace", 3) + "type C:\\DATA\n" +
                             Keys("Tab", 2) + Keys("Backspace", 10) +
                             "type 01-01-1980\n"
                             "key F6\n"
                             "key Enter\n"
                             "text $DIR/new_disk.txt\n"
                             "disk A next\n"
                             "key Enter\n"
                             "text $DIR/after_backup.txt\n"
                             "key Esc\n";
  HeadlessRun run = RunHeadless(dir, backup, drives);
  ASSERT_EQ(run.status, 0) << run.message;
  // The box proves that the set really went past its first disk. Were the files to fit on one, the
  // restore below would not test a change of disks.
  EXPECT_NE(ReadText(dir / "new_disk.txt").find("Insert new disk in A:."), std::string::npos)
      << ReadText(dir / "new_disk.txt");
  if (images) {
    for (const char* disk : {"A/DISK01.IMG", "A/DISK02.IMG"}) {
      EXPECT_EQ(FsckFindings((dir / disk).string()), std::vector<std::string>{}) << disk;
      std::vector<std::string> names = MdirNames((dir / disk).string());
      EXPECT_NE(std::find(names.begin(), names.end(), "FILELIST.CRV"), names.end()) << disk;
    }
  } else {
    EXPECT_TRUE(fs::exists(dir / "A/DISK02/FILELIST.CRV"));
  }

  // With the source gone, a file found later can only have been written by the restore, which also
  // has to make DATA, SUB and DEEP again.
  fs::remove_all(dir / "C" / "DATA");
  // Disk 1 is in the drive at the start; the list of disk 2 comes by Reload List.
  const std::string restore =
      "key Alt+R\n"
      "key Enter\n"
      "disk A next\n"
      "key Alt+L\n"
      "text $DIR/second_list.txt\n"
      "key Alt+A\n"
      "disk A 1\n"
      "key Alt+R\n"
      "key Enter\n"
      "key Alt+A\n"
      "key Esc\n";
  run = RunHeadless(dir, restore, drives);
  ASSERT_EQ(run.status, 0) << run.message;
  EXPECT_NE(ReadText(dir / "second_list.txt").find("C:\\DATA\\"), std::string::npos);

  // Only NOTE.TXT has an odd second: 9:41:37 is expected back as 9:41:36 from an image and
  // unchanged from a folder. The other times lie on whole minutes, so both kinds of disk must
  // return them exactly.
  for (const auto& [path, file] : tree) {
    const fs::path restored = dir / "C" / path;
    ASSERT_TRUE(fs::exists(restored)) << path;
    EXPECT_EQ(ReadText(restored), file.bytes) << path;
    struct stat st {};
    ::stat(restored.c_str(), &st);
    // FAT keeps times to two seconds.
    EXPECT_EQ(st.st_mtime, images ? file.time - file.time % 2 : file.time) << path;
  }
}

// The catalogue's records: (original path, stored name).
std::vector<std::pair<std::string, std::string>> Records(const std::string& catalogue) {
  std::vector<std::string> lines = Lines(catalogue);
  std::vector<std::pair<std::string, std::string>> records;
  // Takes the lines two by two. Testing i + 1 keeps the second read inside the vector, gives no
  // record for an empty catalogue and drops a path whose name line is missing, as a backup ended
  // halfway may leave it.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    auto cut = [](std::string line) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    };
    records.emplace_back(cut(lines[i]), cut(lines[i + 1]));
  }
  return records;
}

// Made by the program, read by mtools: every disk clean, holding exactly the copies its
// catalogue names, each with its source's bytes.
TEST(ImageDisks, ABackupAcrossThree360KDisksIsWhatTheToolsRead) {
  if (!HaveFatTools()) GTEST_SKIP() << "mtools and dosfstools are not installed";
  TempFolder dir;
  std::map<std::string, Original> tree;
  // The five parts make 771330 bytes, more than the 737280 of two whole 360 KB disks, so a third
  // is needed. A disk holds two parts at most, since three pass 460000 bytes.
  for (int k = 0; k < 5; ++k) {
    tree["DATA/PART" + std::to_string(k) + ".BIN"] = {
        std::string(150 * 1024 + k * 333, static_cast<char>('p' + k)), LocalTime(1999, 1, 1 + k)};
  }
  // Two files of one name from different folders. The copies lie side by side in the disk's root,
  // so on one disk they need different stored names, and the catalogue has to tell which is which.
  tree["DATA/A/README.TXT"] = {"first readme\r\n", LocalTime(1998, 5, 5)};
  tree["DATA/B/README.TXT"] = {"second readme\r\n", LocalTime(1998, 6, 6)};
  Write(dir / "C", tree);
  fs::create_directories(dir / "A");
  const std::string backup = "key Alt+B\n" + Keys("Backspace", 3) + "type C:\\DATA\n" +
                             Keys("Tab", 2) + Keys("Backspace", 10) +
                             "type 01-01-1980\nkey F6\nkey Enter\n"
                             "disk A next\nkey Enter\ndisk A next\nkey Enter\nkey Esc\n";
  HeadlessRun run =
      RunHeadless(dir, backup, {"--drive", "C=$DIR/C", "--floppy", "A=$DIR/A,360,img"});
  ASSERT_EQ(run.status, 0) << run.message;
  // Collects the source paths met in the catalogues. Each is checked to be in the tree, so equal
  // sizes at the end mean that no file was left out; a path recorded twice counts once.
  std::set<std::string> restored;
  for (int disk = 1; disk <= 3; ++disk) {
    SCOPED_TRACE(disk);
    std::string image = (dir / ("A/DISK0" + std::to_string(disk) + ".IMG")).string();
    ASSERT_TRUE(fs::exists(image));
    EXPECT_EQ(FsckFindings(image), std::vector<std::string>{});
    std::vector<std::pair<std::string, std::string>> records =
        Records(McopyOut(image, "::/FILELIST.CRV"));
    ASSERT_FALSE(records.empty());
    // The catalogue does not record itself, so its name is added by hand before the comparison
    // with the disk's listing.
    std::vector<std::string> stored = {"FILELIST.CRV"};
    for (const auto& [path, name] : records) {
      stored.push_back(name);
      // Cuts the three characters of "C:\" and turns the slashes: C:\DATA\A\README.TXT becomes
      // DATA/A/README.TXT, a key of the tree.
      std::string relative = path.substr(3);
      std::replace(relative.begin(), relative.end(), '\\', '/');
      ASSERT_TRUE(tree.count(relative)) << path;
      // Comparing inside EXPECT_TRUE makes a failure print the stored name and not two strings of
      // 150 KB.
      EXPECT_TRUE(McopyOut(image, "::/" + name) == tree.at(relative).bytes) << name;
      restored.insert(relative);
    }
    std::vector<std::string> listed = MdirNames(image);
    std::sort(stored.begin(), stored.end());
    std::sort(listed.begin(), listed.end());
    // Catches both a recorded copy that is not there and a file no record names. Both lists are
    // sorted first, because the order of the directory need not be that of the catalogue.
    EXPECT_EQ(listed, stored);
  }
  EXPECT_EQ(restored.size(), tree.size());
}

// Made by mtools, read by the program: a disk filled by mcopy, its catalogue written by
// hand, restores byte for byte with the times the disk stores.
TEST(ImageDisks, ADiskMadeByTheToolsRestoresWithItsTimes) {
  if (!HaveFatTools()) GTEST_SKIP() << "mtools and dosfstools are not installed";
  TempFolder dir;
  fs::create_directories(dir / "C");
  fs::create_directories(dir / "made");
  // The cases differ on purpose: a name stored as it is, a file stored under another name whose
  // path only the catalogue knows, and 513 bytes, one more than a 512-byte sector. The times lie
  // on whole minutes, so FAT's two-second steps lose nothing.
  struct Stored {
    std::string original, name, bytes;
    std::time_t time;
  } files[] = {
      {"C:\\WORK\\LETTER.TXT", "LETTER.TXT", "Dear reader\r\n", LocalTime(1993, 4, 1, 10, 20)},
      {"C:\\WORK\\DEEP\\DATA.BIN", "F0000001.CVN", std::string(40000, 'd'),
       LocalTime(1995, 8, 9, 7, 6)},
      {"C:\\GAMES\\SAVE.DAT", "SAVE.DAT", std::string(513, 's'), LocalTime(2001, 12, 24, 18)},
  };
  std::string catalogue;
  std::string image = (dir / "made.img").string();
  ASSERT_EQ(Shell("mkfs.fat -C " + Quoted(image) + " 720").status, 0);
  for (const Stored& f : files) {
    // A record is two lines ended by CR LF, first the original path, then the name of the copy on
    // the disk. Records reads the same order.
    catalogue += f.original + "\r\n" + f.name + "\r\n";
    fs::path host = dir / "made" / f.name;
    std::ofstream(host, std::ios::binary) << f.bytes;
    const timespec times[2] = {{f.time, 0}, {f.time, 0}};
    ::utimensat(AT_FDCWD, host.c_str(), times, 0);
  }
  std::ofstream(dir / "made" / "FILELIST.CRV", std::ios::binary) << catalogue;
  // The -m of mcopy keeps the files' times, without which the time check below would fail.
  // SAVE.DAT is made read-only and EXTRA is a folder the catalogue does not name; neither may
  // disturb the restore.
  ASSERT_EQ(Shell("cd " + Quoted((dir / "made").string()) + " && mcopy -m -i " + Quoted(image) +
                  " * ::/ && mattrib -i " + Quoted(image) + " +r ::/SAVE.DAT && mmd -i " +
                  Quoted(image) + " ::/EXTRA")
                .status,
            0);
  HeadlessRun run = RunHeadless(dir, "key Alt+R\nkey Enter\nkey Alt+A\nkey Esc\n",
                                {"--drive", "C=$DIR/C", "--floppy", "A=$DIR/made.img"});
  ASSERT_EQ(run.status, 0) << run.message;
  for (const Stored& f : files) {
    std::string relative = f.original.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    fs::path restored = dir / "C" / relative;
    ASSERT_TRUE(fs::exists(restored)) << relative;
    EXPECT_TRUE(ReadText(restored) == f.bytes) << relative;
    struct stat st {};
    ::stat(restored.c_str(), &st);
    EXPECT_EQ(st.st_mtime, f.time) << relative;
  }
  EXPECT_EQ(FsckFindings(image), std::vector<std::string>{});  // only read
}

// A backup killed at host calls all through its run, in the middle of copies too: the
// image holds at worst clusters that no file owns, and every file recorded before the
// one in work reads back whole.
TEST(ImageDisks, ABackupKilledAnywhereLeavesAtWorstLostClusters) {
  if (!HaveFatTools()) GTEST_SKIP() << "mtools and dosfstools are not installed";
  std::map<std::string, Original> tree;
  for (int k = 0; k < 3; ++k) {
    tree["DATA/BIG" + std::to_string(k) + ".BIN"] = {
        std::string(90 * 1024 + k * 777, static_cast<char>('k' + k)), LocalTime(2000, 2, 2 + k)};
  }
  for (int k = 0; k < 4; ++k) {
    tree["DATA/S/SMALL" + std::to_string(k) + ".TXT"] = {std::string(700 + k, 's'),
                                                         LocalTime(2000, 3, 3 + k)};
  }
  // The seven files make 281617 bytes and fit on one 360 KB disk, so the script changes no disk
  // and each kill is judged on DISK01.IMG alone.
  const std::string backup = "key Alt+B\n" + Keys("Backspace", 3) + "type C:\\DATA\n" +
                             Keys("Tab", 2) + Keys("Backspace", 10) +
                             "type 01-01-1980\nkey F6\nkey Enter\nkey Esc\n";
  const std::vector<std::string> drives = {"--drive", "C=$DIR/C", "--floppy", "A=$DIR/A,360,img"};
  auto fresh = [&](const TempFolder& dir) {
    Write(dir / "C", tree);
    fs::create_directories(dir / "A");
    // Folders unchanged for long have their listings kept: every run takes the same calls.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // This has to come after the files are written, since adding an entry to a folder moves the
    // folder's time.
    for (const char* folder : {"C", "C/DATA", "C/DATA/S"}) {
      ::utimensat(AT_FDCWD, (dir / folder).c_str(), old, 0);
    }
  };
  // The fewest host calls a run takes (the first run of a process may also clear what
  // earlier runs left); the kills step through that.
  std::uint64_t calls = ~std::uint64_t{0};
  for (int i = 0; i < 2; ++i) {
    TempFolder dir;
    fresh(dir);
    // The count starts after the tree is set up, so it covers the run alone, as it does in the
    // killed children.
    sys::ResetCalls();
    HeadlessRun run = RunHeadless(dir, backup, drives);
    ASSERT_EQ(run.status, 0) << run.message;
    calls = std::min(calls, sys::Calls());
  }
  constexpr int kKills = 16;
  constexpr int kRanToItsEnd = 3;
  int killed = 0;
  int midway = 0;  // kills that left some records, not all
  for (int k = 1; k <= kKills; ++k) {
    // Spreads the kills evenly inside the run: with 1700 calls they fall at 100, 200 and so on to
    // 1600, never at the very end.
    const std::uint64_t n = calls * k / (kKills + 1);
    SCOPED_TRACE(n);
    TempFolder dir;
    fresh(dir);
    ::fflush(nullptr);
    // Output still buffered at the fork would be printed by both processes, hence the flush before
    // it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit or by the kill and never returns into gtest. The destructor of dir
    // therefore does not run in it, and the parent can still look at the image.
    if (child == 0) {
      // The child inherits the parent's count. Without the reset the kill would not fall at call n
      // of this run.
      sys::ResetCalls();
      sys::ExitAtCall(n);  // ends the child with status 0, as killed
      RunHeadless(dir, backup, drives);
      ::_exit(kRanToItsEnd);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has crashed and was not killed by the test, so it fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kRanToItsEnd) continue;  // the run ended before the kill
    ++killed;
    const std::string image = (dir / "A/DISK01.IMG").string();
    // A kill before the image was made leaves nothing to check, yet it still counts as a kill.
    if (!fs::exists(image)) continue;
    std::vector<std::string> findings = FsckFindings(image);
    EXPECT_TRUE(OnlyLostClusters(findings)) << ::testing::PrintToString(findings);
    std::vector<std::pair<std::string, std::string>> records =
        Records(McopyOut(image, "::/FILELIST.CRV"));
    midway += !records.empty() && records.size() < tree.size() ? 1 : 0;
    // The last record may name the copy that was in work.
    for (std::size_t r = 0; r + 1 < records.size(); ++r) {
      std::string relative = records[r].first.substr(3);
      std::replace(relative.begin(), relative.end(), '\\', '/');
      ASSERT_TRUE(tree.count(relative)) << records[r].first;
      EXPECT_TRUE(McopyOut(image, "::/" + records[r].second) == tree.at(relative).bytes)
          << records[r].second;
    }
  }
  // Allows two of the 16 runs to end before their kill, as a run may take a few calls fewer than
  // measured.
  EXPECT_GE(killed, kKills - 2);
  // Without kills that left between one and six of the seven records, the checks above could pass
  // with hardly a copy looked at.
  EXPECT_GE(midway, 3);
}

}  // namespace
}  // namespace corvane::testing

// A backup across two floppies, then a restore disk by disk into an emptied tree: on
// floppies whose disks are folders, and on floppies whose disks are FAT12 images.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "restore/restore_fixture.h"
#include "support/fat_tools.h"
#include "support/headless.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

struct Original {
  std::string bytes;
  std::time_t time;
};

// Three files too big for one 1440 KB disk together, and small ones two levels down.
std::map<std::string, Original> Tree() {
  std::map<std::string, Original> tree;
  for (int k = 0; k < 3; ++k) {
    std::string bytes(600 * 1024 + k * 1000, static_cast<char>('a' + k));
    bytes[k * 7] = '\r';
    tree["DATA/BIG" + std::to_string(k) + ".BIN"] = {bytes, LocalTime(1996, 3 + k, 10 + k, 8 + k)};
  }
  tree["DATA/SUB/NOTE.TXT"] = {"a note\r\n", LocalTime(1997, 1, 15, 9, 41) + 37};  // odd second
  tree["DATA/SUB/DEEP/EMPTY.DAT"] = {"", LocalTime(1995, 12, 31, 23, 59)};
  return tree;
}

void Write(const fs::path& c, const std::map<std::string, Original>& tree) {
  for (const auto& [path, file] : tree) {
    fs::create_directories((c / path).parent_path());
    std::ofstream(c / path, std::ios::binary) << file.bytes;
    const timespec times[2] = {{file.time, 0}, {file.time, 0}};
    ::utimensat(AT_FDCWD, (c / path).c_str(), times, 0);
  }
}

std::string Keys(const std::string& name, int times) {
  std::string lines;
  for (int i = 0; i < times; ++i) lines += "key " + name + "\n";
  return lines;
}

struct Floppies {
  const char* name;
  bool images;
};

class RestoreRoundTrip : public ::testing::TestWithParam<Floppies> {};

INSTANTIATE_TEST_SUITE_P(Disks, RestoreRoundTrip,
                         ::testing::Values(Floppies{"Folders", false}, Floppies{"Images", true}),
                         [](const auto& info) { return std::string(info.param.name); });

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

}  // namespace
}  // namespace corvane::testing

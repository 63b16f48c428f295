// Whole-program backups from C: to the 1440 KB floppy A:, through the dialog, the
// scan, the search, the sort and the copy passes; A:'s disks are folders or FAT12 images.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/fat_tools.h"
#include "support/headless.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadText;
using testing::RunHeadless;
using testing::TempFolder;
namespace fs = std::filesystem;

// The clock's today lies before the files' dates, so the default save date selects
// them all. F6 turns the "Copy " question off.
constexpr const char* kStart = "clock 2020-01-01 12:00:00\nkey Alt+B\n";
constexpr const char* kWithoutQuestions =
    "clock 2020-01-01 12:00:00\nkey Alt+B\nkey F6\nkey Enter\n";

struct BackupToFloppy : ::testing::TestWithParam<bool> {
  TempFolder dir;
  int made = 0;

  bool Images() const { return GetParam(); }
  void SetUp() override {
    if (Images() && !testing::HaveFatTools()) GTEST_SKIP() << "mtools and dosfstools are needed";
  }
  // C: and A: in the folder `at`, A: of folders or of images.
  std::vector<std::string> Drives(const fs::path& at) const {
    fs::create_directories(at / "C");
    fs::create_directories(at / "A");
    return {"--drive", "C=$DIR/C", "--floppy", Images() ? "A=$DIR/A,img" : "A=$DIR/A"};
  }

  // A file of `size` bytes below C:, each with bytes and a date of its own.
  void MakeFile(const std::string& path, std::size_t size) {
    fs::path file = dir / "C" / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(size, static_cast<char>('a' + made));
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * ++made));
  }

  void Run(const std::string& script) {
    testing::HeadlessRun run = RunHeadless(dir, script, Drives(dir));
    ASSERT_EQ(run.status, 0) << run.message;
  }

  std::string Disk(int n, const std::string& name) const { return ReadText(OnDisk(n, name)); }

  // The copy has its source's bytes and modification time (to two seconds on an image).
  void ExpectCopyOf(const std::string& source, const fs::path& copy) const {
    fs::path from = dir / "C" / source;
    ASSERT_TRUE(fs::exists(copy)) << copy;
    EXPECT_TRUE(ReadText(from) == ReadText(copy)) << copy;
    struct stat original {
    }, copied{};
    ::stat(from.c_str(), &original);
    ::stat(copy.c_str(), &copied);
    if (Images()) {
      EXPECT_EQ(copied.st_mtime, original.st_mtime - original.st_mtime % 2) << copy;
    } else {
      EXPECT_EQ(fs::last_write_time(from), fs::last_write_time(copy)) << copy;
    }
  }
  fs::path OnDisk(int n, const std::string& name) const { return OnDiskOf(dir, n, name); }
  // A file of disk n of A: in the folder `at`: the file itself, or from an image the copy
  // that mtools takes out of it with its time (nothing when the image has no such file).
  fs::path OnDiskOf(const fs::path& at, int n, const std::string& name) const {
    std::string disk = "DISK0" + std::to_string(n);
    if (!Images()) return at / "A" / disk / name;
    fs::path out = at / "extracted" / disk / name;
    fs::create_directories(out.parent_path());
    fs::remove(out);
    testing::Shell("mcopy -m -n -i " + testing::Quoted((at / "A" / (disk + ".IMG")).string()) +
                   " ::/" + name + " " + testing::Quoted(out.string()));
    return out;
  }
};

INSTANTIATE_TEST_SUITE_P(Disks, BackupToFloppy, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Images" : "Folders"; });

TEST_P(BackupToFloppy, AFirstBackupOfOneFile) {
  MakeFile("AUTOEXEC.BAT", 300);
  Run(kWithoutQuestions);
  EXPECT_EQ(Disk(1, "FILELIST.CRV"), "C:\\AUTOEXEC.BAT\r\nAUTOEXEC.BAT\r\n");
  ExpectCopyOf("AUTOEXEC.BAT", OnDisk(1, "AUTOEXEC.BAT"));
}

TEST_P(BackupToFloppy, TwoFilesOfOneNameAndTheSamePathsAgain) {
  MakeFile("A/README.TXT", 2000);
  MakeFile("B/README.TXT", 1000);
  Run(kWithoutQuestions);
  const std::string catalogue =
      "C:\\A\\README.TXT\r\nREADME.TXT\r\nC:\\B\\README.TXT\r\nF0000001.CVN\r\n";
  EXPECT_EQ(Disk(1, "FILELIST.CRV"), catalogue);
  ExpectCopyOf("A/README.TXT", OnDisk(1, "README.TXT"));
  ExpectCopyOf("B/README.TXT", OnDisk(1, "F0000001.CVN"));

  MakeFile("B/README.TXT", 1200);
  Run(kWithoutQuestions);
  EXPECT_EQ(Disk(1, "FILELIST.CRV"), catalogue);  // no new record
  ExpectCopyOf("B/README.TXT", OnDisk(1, "F0000001.CVN"));
  EXPECT_FALSE(fs::exists(OnDisk(1, "F0000002.CVN")));
}

TEST_P(BackupToFloppy, FilesSpanTwoDisksLargestFirst) {
  MakeFile("F600.DAT", 600000);
  MakeFile("F50.DAT", 50000);
  MakeFile("F900.DAT", 900000);
  MakeFile("F500.DAT", 500000);
  Run(std::string(kWithoutQuestions) +
      "text $DIR/box.txt\n"
      "disk A next\n"
      "key Enter\n"
      // Second pass: the busy polls of entries 1 and 2 (900,000 done, 600,000 copied).
      "busy key x\nbusy key x\nbusy text $DIR/progress.txt\n");
  EXPECT_THAT(ReadText(dir / "box.txt"), HasSubstr("Insert new disk in A:."));
  EXPECT_EQ(Disk(1, "FILELIST.CRV"),
            "C:\\F900.DAT\r\nF900.DAT\r\nC:\\F500.DAT\r\nF500.DAT\r\nC:\\F50.DAT\r\nF50.DAT\r\n");
  EXPECT_EQ(Disk(2, "FILELIST.CRV"), "C:\\F600.DAT\r\nF600.DAT\r\n");
  for (const char* name : {"F900.DAT", "F500.DAT", "F50.DAT"}) ExpectCopyOf(name, OnDisk(1, name));
  ExpectCopyOf("F600.DAT", OnDisk(2, "F600.DAT"));
  EXPECT_THAT(ReadText(dir / "progress.txt"), HasSubstr(" 100% finished."));
}

TEST_P(BackupToFloppy, AFileTooBigForTheDisk) {
  struct Case {
    std::string answer;
    bool inOverflow, smallCopied;
  };
  for (const Case& c :
       std::vector<Case>{{"y", true, true}, {"n", false, true}, {"c", false, false}}) {
    SCOPED_TRACE(c.answer);
    TempFolder fresh;
    fs::create_directories(fresh / "C");
    std::ofstream(fresh / "C" / "HUGE.DAT", std::ios::binary) << std::string(1500000, 'h');
    std::ofstream(fresh / "C" / "SMALL.DAT", std::ios::binary) << "small";
    testing::HeadlessRun run = RunHeadless(
        fresh, std::string(kWithoutQuestions) + "text $DIR/question.txt\nkey " + c.answer + "\n",
        Drives(fresh));
    ASSERT_EQ(run.status, 0) << run.message;
    EXPECT_THAT(ReadText(fresh / "question.txt"),
                HasSubstr("HUGE.DAT is too big for disk. Save to \\CRVNTEMP?"));
    EXPECT_EQ(fs::exists(fresh / "C" / "CRVNTEMP" / "HUGE.DAT"), c.inOverflow);
    if (c.inOverflow) {
      EXPECT_EQ(ReadText(fresh / "C" / "CRVNTEMP" / "FILELIST.CRV"),
                "C:\\HUGE.DAT\r\nHUGE.DAT\r\n");
    }
    EXPECT_EQ(fs::exists(OnDiskOf(fresh, 1, "SMALL.DAT")), c.smallCopied);
  }
}

TEST_P(BackupToFloppy, AllAnswersEveryQuestionAtOnce) {
  MakeFile("ONE.DAT", 300);
  MakeFile("TWO.DAT", 200);
  MakeFile("THREE.DAT", 100);
  Run(std::string(kStart) + "key Enter\ntext $DIR/question.txt\nkey a\ntext $DIR/after.txt\n");
  EXPECT_THAT(ReadText(dir / "question.txt"), HasSubstr("Copy C:\\ONE.DAT"));
  EXPECT_THAT(ReadText(dir / "after.txt"), Not(HasSubstr("Copy ")));
  for (const char* name : {"ONE.DAT", "TWO.DAT", "THREE.DAT"}) ExpectCopyOf(name, OnDisk(1, name));
}

TEST_P(BackupToFloppy, EscInAPassEndsTheBackupKeepingWhatWasCopied) {
  MakeFile("ONE.DAT", 300);
  MakeFile("TWO.DAT", 200);
  Run(std::string(kStart) + "key Enter\nkey y\nbusy key Esc\ntext $DIR/after.txt\n");
  ExpectCopyOf("ONE.DAT", OnDisk(1, "ONE.DAT"));
  EXPECT_FALSE(fs::exists(OnDisk(1, "TWO.DAT")));
  EXPECT_EQ(Disk(1, "FILELIST.CRV"), "C:\\ONE.DAT\r\nONE.DAT\r\n");
  EXPECT_THAT(ReadText(dir / "after.txt"), HasSubstr("Back up"));  // the main window again
}

}  // namespace
}  // namespace corvane

// Nothing outside a drive's folder can be reached through the drive.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dos/dos_fixture.h"
#include "dos/names.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

// The folder "outside" lies beside "c" and "a" in the scratch folder, so the links lead to a file
// that really exists. A refused access therefore comes from the drive's rules and not from a
// missing target.
class ConfinementTest : public DosTest {
 protected:
  ConfinementTest() {
    MakeFileWith("outside/SECRET.TXT", "secret");
    MakeFileWith("c/SUB/INSIDE.TXT", "inside");
    fs::create_directory_symlink(Host("outside"), Host("c/LINK"));
    // This link is relative where the one before is absolute, and its long name can be given to
    // the DOS layer only as an alias.
    fs::create_directory_symlink("../outside", Host("c/long link name"));
    fs::create_directory_symlink(Host("outside"), Host("c/SUB/UP"));
    fs::create_symlink(Host("outside/SECRET.TXT"), Host("c/FILELINK.TXT"));
    fs::create_symlink(Host("outside/SECRET.TXT"), Host("c/SUB/Secret Link.txt"));
    ::mkfifo(Host("c/PIPE").c_str(), 0666);
    // Stands where the folder of floppy disk 2 would be, for the test that tries to insert that
    // disk.
    fs::create_directory_symlink(Host("outside"), Host("a/DISK02"));
  }
  // The count catches what the contents can't: a file newly made beside SECRET.TXT would give 2
  // entries.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(Contents("outside/SECRET.TXT"), "secret");
    EXPECT_EQ(std::distance(fs::directory_iterator(Host("outside")), fs::directory_iterator()), 1);
  }
};

// The ways out are parent steps from the root, from a subfolder and from the current directory,
// links to folders and to files, and aliases of links. The pipe lies inside the drive but is no
// regular file; a plain open of it for reading would wait for a writer.
const std::vector<std::string> kHostilePaths = {
    "C:\\..\\outside\\SECRET.TXT",
    "C:\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd",
    "..\\..\\OUTSIDE\\SECRET.TXT",
    "C:/../outside/SECRET.TXT",
    "C:\\SUB\\..\\..\\OUTSIDE\\SECRET.TXT",
    "C:\\LINK\\SECRET.TXT",
    "C:\\link\\secret.txt",
    "C:\\" + AliasOf("long link name") + "\\SECRET.TXT",
    "C:\\SUB\\UP\\SECRET.TXT",
    "C:\\FILELINK.TXT",
    "C:\\SUB\\" + AliasOf("Secret Link.txt"),
    "C:\\PIPE",
    "C:\\SUB\\..\\LINK\\SECRET.TXT",
};

TEST_F(ConfinementTest, NoServiceReachesAHostFileOutsideTheDrive) {
  for (const std::string& path : kHostilePaths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileExists(path), 0);
    EXPECT_NE(FindFirst(path, 0x16), 0);
    EXPECT_EQ(FindFile(path), "");
    // The zeros differ from the -1 expected in the month, so a call that left its outputs alone
    // would fail the check.
    int month = 0, day = 0, year = 0;
    FileDate(path, month, day, year);
    EXPECT_EQ(month, -1);
    EXPECT_NE(CopyFile(path, "C:\\STOLEN.TXT"), 0);
    EXPECT_FALSE(HostExists("c/STOLEN.TXT"));
    EXPECT_THROW(TextFile(path, OpenMode::Input), FileError);
    EXPECT_THROW(Name(path, "C:\\STOLEN.TXT"), FileError);
    // Writing may fail or make a new file inside the drive, never touch the outside.
    try {
      // Both outcomes are accepted here. If the append made a file inside the drive, Kill removes
      // it before the next path is tried; if the append throws, Kill is skipped.
      TextFile(path, OpenMode::Append).WriteLine("x");
      Kill(path);
    } catch (const FileError&) {
    }
    // The result is ignored because the copy may fail or land inside the drive. Only the state of
    // the outside folder counts.
    CopyFile("C:\\SUB\\INSIDE.TXT", path);
    ExpectOutsideUntouched();
  }
}

TEST_F(ConfinementTest, NoFolderOutsideTheDriveCanBeEnteredOrWritten) {
  const std::string dirs[] = {"C:\\LINK", "C:\\" + AliasOf("long link name"), "C:\\SUB\\UP",
                              "C:\\..\\OUTSIDE"};
  for (const std::string& dir : dirs) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(DirExists(dir), 0);
    EXPECT_NE(FindFirst(dir + "\\*.*", 0x16), 0);
    EXPECT_THROW(MkDir(dir + "\\NEW"), FileError);
    EXPECT_THROW(TextFile(dir + "\\NEW.TXT", OpenMode::Output), FileError);
    // The source is good, so -1 reports the target, unlike the positive DOS codes given for a bad
    // source.
    EXPECT_EQ(CopyFile("C:\\SUB\\INSIDE.TXT", dir + "\\NEW.TXT"), -1);
    ExpectOutsideUntouched();
  }
  EXPECT_EQ(DirExists("C:\\..\\.."), 0);  // as in DOS, nothing is above the root
}

// A ".." at the root is no way back to the root either: DOS finds no path there.
TEST_F(ConfinementTest, AParentOfTheRootIsPathNotFound) {
  // The file sits in the root itself. If ".." at the root were simply dropped, each path below
  // would find it, and the check just after shows that it can be found by its plain path.
  MakeFileWith("c/X.TXT", "x");
  EXPECT_EQ(FileExists("C:\\X.TXT"), -1);
  for (const char* path : {"C:\\..\\X.TXT", "C:\\..\\..\\X.TXT", "C:\\SUB\\..\\..\\X.TXT"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileExists(path), 0);
    EXPECT_EQ(FindFirst(path, 0), 3);
    EXPECT_EQ(CopyFile(path, "C:\\COPY.TXT"), 3);
    EXPECT_EQ(testing::StatementCode([&] { TextFile(path, OpenMode::Input); }), kErrPathNotFound);
    // An open for output that reached the file would empty it, which the contents check at the end
    // would show.
    EXPECT_EQ(testing::StatementCode([&] { TextFile(path, OpenMode::Output); }), kErrPathNotFound);
  }
  EXPECT_EQ(Contents("c/X.TXT"), "x");
}

// Of the five entries in the root only SUB is a real folder or file; the three links and the pipe
// are left out. In SUB the two links are missing too, while "." and ".." appear, which the root
// does not list.
TEST_F(ConfinementTest, LinksAndSpecialFilesAreNotListed) {
  std::vector<std::string> names;
  for (int code = FindFirst("C:\\*.*", 0x16); code == 0; code = FindNext()) {
    names.push_back(FoundName());
  }
  EXPECT_EQ(names, std::vector<std::string>({"SUB"}));
  names.clear();
  for (int code = FindFirst("C:\\SUB\\*.*", 0x16); code == 0; code = FindNext()) {
    names.push_back(FoundName());
  }
  EXPECT_EQ(names, std::vector<std::string>({".", "..", "INSIDE.TXT"}));
}

TEST_F(ConfinementTest, ALinkOverAnExistingNameIsNotFollowedWhenWriting) {
  // A file the program would create under a name a link holds stays outside untouched.
  fs::create_symlink(Host("outside/SECRET.TXT"), Host("c/NEW.TXT"));
  EXPECT_EQ(CopyFile("C:\\SUB\\INSIDE.TXT", "C:\\NEW.TXT"), -1);
  EXPECT_THROW(TextFile("C:\\NEW.TXT", OpenMode::Output), FileError);
  EXPECT_THROW(MkDir("C:\\NEW.TXT"), FileError);
  ExpectOutsideUntouched();
}

TEST_F(ConfinementTest, AFolderSwappedForALinkAfterUseIsNotFollowed) {
  M.dos.settleNs = 0;  // keep listings and open folders from the first use on
  MakeFileWith("c/A/B/FILE.TXT", "mine");
  // This first use fills the kept listings and open folders, so the swap below meets a layer that
  // already knows the path.
  ASSERT_EQ(FileExists("C:\\A\\B\\FILE.TXT"), -1);
  fs::rename(Host("c/A"), Host("c/MOVED"));
  fs::create_directory_symlink(Host("outside"), Host("c/A"));
  // The same tail, B\FILE.TXT, now exists behind the link, so following the link would find a
  // file. The outside folder has gained an entry, which is why ExpectOutsideUntouched can't be
  // used here.
  MakeFileWith("outside/B/FILE.TXT", "secret");
  EXPECT_EQ(FileExists("C:\\A\\B\\FILE.TXT"), 0);
  EXPECT_EQ(CopyFile("C:\\A\\B\\FILE.TXT", "C:\\STOLEN.TXT"), 3);
  // The real folder is still reached under its new name, so the refusal above is not a general
  // failure.
  EXPECT_EQ(FileExists("C:\\MOVED\\B\\FILE.TXT"), -1);
  // and a floppy's disk folder replaced on the host is the new folder, never the old
  MakeFileWith("a/DISK01/OLD.TXT", "old");
  ASSERT_EQ(FileExists("A:\\OLD.TXT"), -1);
  fs::rename(Host("a/DISK01"), Host("a/GONE"));
  fs::create_directory(Host("a/DISK01"));
  EXPECT_EQ(FileExists("A:\\OLD.TXT"), 0);
}

TEST_F(ConfinementTest, AFloppyDiskThatIsALinkCannotBeInserted) {
  InsertDisk('A', 2);
  // The drive reads as empty, so an access raises the critical error of a drive with no disk
  // instead of reporting a missing file.
  EXPECT_EQ(DiskInDrive('A'), 0);
  EXPECT_THROW(FileExists("A:\\SECRET.TXT"), CriticalError);
}

}  // namespace
}  // namespace corvane

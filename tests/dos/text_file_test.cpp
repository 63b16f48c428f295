/*
 * Writes, appends, reads, renames and deletes files by DOS path and checks the host files that
 * result. Reading goes through a 4096-byte buffer, which some tests aim at by the lengths of their
 * lines. Errors come in two kinds: StatementCode yields the code of a statement's error, 0 when
 * there is none, and CriticalCode that of a failed device read, after which the same TextFile must
 * be able to go on.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include "dos/dos_fixture.h"
#include "dos/host_calls.h"
#include "dos/names.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CriticalCode;
using testing::DosTest;
using testing::StatementCode;

class TextFileTest : public DosTest {};

TEST_F(TextFileTest, LinesAreWrittenWithCrLfAndAppended) {
  {
    // The end of this block closes the file; the name given in mixed case is stored in capitals.
    TextFile out("C:\\FileList.CRV", OpenMode::Output);
    out.WriteLine("C:\\DOS\\EDIT.COM");
    out.WriteLine("");
    out.Write("tail");
  }
  EXPECT_EQ(Contents("c/FILELIST.CRV"), "C:\\DOS\\EDIT.COM\r\n\r\ntail");
  TextFile more("C:\\FILELIST.CRV", OpenMode::Append);
  more.WriteLine("!");
  more.Close();
  // The unended last line is ended first: what is appended is a line of its own.
  EXPECT_EQ(Contents("c/FILELIST.CRV"), "C:\\DOS\\EDIT.COM\r\n\r\ntail\r\n!\r\n");
  TextFile again("C:\\FILELIST.CRV", OpenMode::Output);
  again.Close();
  EXPECT_EQ(Contents("c/FILELIST.CRV"), "");
}

// Appends one after another (as a backup appends its catalogue's records) see what
// another program did to the file in between, whichever way it did it.
TEST_F(TextFileTest, EachAppendSeesWhatWasDoneToTheFileSinceTheLast) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string after;  // the file after the next append of "B"
    int error;          // the append's error, 0 when it succeeds
  };
  const std::string a = "A\r\n";
  std::vector<Case> cases = {
      {"nothing", [] {}, a + "B\r\n", 0},
      {"appended to without a line end",
       [&] { std::ofstream(Host("c/CAT.TXT"), std::ios::app | std::ios::binary) << "x"; },
       a + "x\r\nB\r\n", 0},
      {"emptied", [&] { fs::resize_file(Host("c/CAT.TXT"), 0); }, "B\r\n", 0},
      {"replaced by another file",
       [&] {
         MakeFileWith("c/NEW.TXT", "N\r\n");
         // The rename puts a different file under the same name, so anything remembered about the
         // old one no longer fits.
         fs::rename(Host("c/NEW.TXT"), Host("c/CAT.TXT"));
       },
       "N\r\nB\r\n", 0},
      {"removed", [&] { fs::remove(Host("c/CAT.TXT")); }, "B\r\n", 0},
      {"made read-only",
       [&] {
         fs::permissions(Host("c/CAT.TXT"), fs::perms::owner_write, fs::perm_options::remove);
       },
       a, kErrPathFileAccess},
      {"renamed by the program", [] { Name("C:\\CAT.TXT", "C:\\OLD.TXT"); }, "B\r\n", 0},
  };
  Age("c");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Host("c/OLD.TXT"));
    MakeFileWith("c/CAT.TXT", "");
    // Gives back the owner's write permission, which the read-only case takes away.
    fs::permissions(Host("c/CAT.TXT"), fs::perms::owner_all, fs::perm_options::add);
    for (const char* line : {"A", "B"}) {
      if (line[0] == 'B') c.change();
      int error = StatementCode([&] {
        TextFile file("C:\\CAT.TXT", OpenMode::Append);
        file.WriteLine(line);
        file.Close();
      });
      if (line[0] == 'B') {
        EXPECT_EQ(error, c.error);
      }
    }
    EXPECT_EQ(Contents("c/CAT.TXT"), c.after);
  }
}

TEST_F(TextFileTest, LinesEndAtCrLfCrOrLfAndAtCtrlZ) {
  std::string big(5000, 'b');
  // The 5000 b's run past one 4096-byte buffer. CR LF counts as one line end, so the two pairs
  // after "four" make one empty line, and what follows Ctrl-Z is not read.
  MakeFileWith("c/IN.TXT", "one\r\ntwo\rthree\nfour\r\n\r\n" + big + "\r\nlast\x1A junk");
  TextFile in("C:\\IN.TXT", OpenMode::Input);
  std::vector<std::string> lines;
  while (!in.Eof()) lines.push_back(in.ReadLine());
  EXPECT_EQ(lines, std::vector<std::string>({"one", "two", "three", "four", "", big, "last"}));
  // At the end ReadLine reports an error instead of giving an empty line.
  EXPECT_EQ(StatementCode([&] { in.ReadLine(); }), kErrInputPastEnd);
}

// A read that failed (the disk-not-ready box's Ok tries it again) loses nothing and
// invents nothing: the same lines come, at the first read and after a whole buffer.
TEST_F(TextFileTest, AReadTriedAgainAfterAFailureReadsTheSameLines) {
  const std::string first(4094, 'f');  // with its CR LF, one whole buffer
  MakeFileWith("c/IN.TXT", first + "\r\nsecond\r\n");
  TextFile in("C:\\IN.TXT", OpenMode::Input);
  std::vector<std::string> lines;
  // The first round fails the file's first read; in the second the buffer has just been used up
  // (4094 + 2 = 4096), so ReadLine has to read again at once.
  for (int read = 0; read < 2; ++read) {
    sys::FailCall(1, EIO);  // the next read of the file
    EXPECT_EQ(CriticalCode([&] { in.ReadLine(); }), kErrDeviceIo);
    sys::FailCall(0, 0);
    lines.push_back(in.ReadLine());
  }
  EXPECT_EQ(lines, std::vector<std::string>({first, "second"}));
  EXPECT_TRUE(in.Eof());
}

// The same where the failed read comes halfway through a line, and between the CR and
// the LF of a line's end.
TEST_F(TextFileTest, ALineReadTriedAgainAfterAFailureHalfwayIsWhole) {
  const std::string first(5000, 'f');                  // from the first buffer into the second
  // 5000 + 2 + 3189 + 1 = 8192: the first line with its CR LF, then this line and its CR, fill two
  // buffers exactly, and the LF begins the third.
  const std::string second(2 * 4096 - 1 - 5002, 's');  // its CR ends the second buffer
  MakeFileWith("c/IN.TXT", first + "\r\n" + second + "\r\nlast\r\n");
  TextFile in("C:\\IN.TXT", OpenMode::Input);
  auto failingRead = [&](int n) {
    sys::FailCall(n, EIO);
    EXPECT_EQ(CriticalCode([&] { in.ReadLine(); }), kErrDeviceIo);
    sys::FailCall(0, 0);
  };
  // The first 4096 bytes of the line are already in hand when the read fails; the retry must
  // neither drop them nor give them twice.
  failingRead(2);  // the first line's second read
  EXPECT_EQ(in.ReadLine(), first);
  EXPECT_EQ(in.ReadLine(), second);
  // ReadLine returned at the CR without looking ahead, so the LF is still to be read, and must be
  // skipped, not taken for an empty line.
  failingRead(1);  // the read of the LF after its CR
  EXPECT_EQ(in.ReadLine(), "last");
  EXPECT_TRUE(in.Eof());
}

TEST_F(TextFileTest, AnOverlongLineComesInPieces) {
  MakeFile("c/BIN.DAT", 70000);
  TextFile in("C:\\BIN.DAT", OpenMode::Input);
  EXPECT_EQ(in.ReadLine().size(), 32767u);
  EXPECT_EQ(in.ReadLine().size(), 32767u);
  // After two pieces of 32767, the longest a BASIC string can be, 70000 - 65534 = 4466 bytes are
  // left.
  EXPECT_EQ(in.ReadLine().size(), 70000u - 2 * 32767u);
  EXPECT_TRUE(in.Eof());
}

TEST_F(TextFileTest, AnEmptyFileIsAtItsEnd) {
  MakeFileWith("c/EMPTY.TXT", "");
  TextFile in("C:\\EMPTY.TXT", OpenMode::Input);
  EXPECT_TRUE(in.Eof());
}

TEST_F(TextFileTest, InstalledFilesAreFoundInTheFirstFolderThatHasOneAndRead) {
  MakeFolder("c/ONE");
  MakeFolder("c/TWO");
  MakeFolder("c/THREE");
  MakeFolder("c/ONE/HELP.DOC");  // a folder of that name is no file
  MakeFileWith("c/TWO/HELP.DOC", "two\r\nlines");
  MakeFileWith("c/THREE/HELP.DOC", "three\r\n");
  std::vector<std::string> folders;
  // The missing folder c/NONE is passed over like one that lacks the file.
  for (const char* f : {"c/NONE", "c/ONE", "c/TWO", "c/THREE"}) folders.push_back(Host(f).string());
  std::string found = FindInstalled(folders, "HELP.DOC");
  EXPECT_EQ(found, Host("c/TWO/HELP.DOC").string());
  EXPECT_EQ(FindInstalled(folders, "NONE.DOC"), "");
  TextFile in(InstalledFile{found});
  EXPECT_EQ(in.ReadLine(), "two");
  EXPECT_EQ(in.ReadLine(), "lines");
  EXPECT_TRUE(in.Eof());
  EXPECT_EQ(
      StatementCode([&] { TextFile missing(InstalledFile{Host("c/NONE/HELP.DOC").string()}); }),
      kErrFileNotFound);
  // A folder counts as not found here, whereas a folder opened by its DOS path is a path/file
  // access error.
  EXPECT_EQ(StatementCode([&] { TextFile folder(InstalledFile{Host("c/ONE/HELP.DOC").string()}); }),
            kErrFileNotFound);
}

TEST_F(TextFileTest, OpenFailuresAreStatementErrors) {
  MakeFolder("c/DIR");
  MakeFile("c/RO.TXT", 1);
  fs::permissions(Host("c/RO.TXT"), fs::perms::owner_read);
  // A missing file and a missing folder have codes of their own. TOOLONGNAME has 11 characters
  // where 8 are allowed, and + may not stand in a DOS name.
  struct Case {
    const char* path;
    OpenMode mode;
    int code;
  } cases[] = {
      {"C:\\NONE.TXT", OpenMode::Input, kErrFileNotFound},
      {"C:\\NODIR\\X.TXT", OpenMode::Input, kErrPathNotFound},
      {"C:\\NODIR\\X.TXT", OpenMode::Output, kErrPathNotFound},
      {"C:\\DIR", OpenMode::Input, kErrPathFileAccess},
      {"C:\\DIR", OpenMode::Output, kErrPathFileAccess},
      {"C:\\RO.TXT", OpenMode::Append, kErrPathFileAccess},
      {"C:\\TOOLONGNAME.TXT", OpenMode::Output, kErrBadFileName},
      {"C:\\A+B.TXT", OpenMode::Output, kErrBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(StatementCode([&] { TextFile f(c.path, c.mode); }), c.code);
  }
}

TEST_F(TextFileTest, WritingAFileOpenedForInputIsABadFileMode) {
  MakeFile("c/IN.TXT", 1);
  TextFile in("C:\\IN.TXT", OpenMode::Input);
  EXPECT_EQ(StatementCode([&] { in.WriteLine("x"); }), kErrBadFileMode);
}

TEST_F(TextFileTest, KillMkDirAndName) {
  MakeFile("c/A.TXT", 1);
  MakeFile("c/B.BAK", 1);
  MakeFile("c/C.BAK", 1);
  MkDir("C:\\New");
  EXPECT_TRUE(fs::is_directory(Host("c/NEW")));
  EXPECT_EQ(StatementCode([] { MkDir("C:\\NEW"); }), kErrPathFileAccess);
  EXPECT_EQ(StatementCode([] { MkDir("C:\\NODIR\\SUB"); }), kErrPathNotFound);
  Kill("C:\\a.txt");
  EXPECT_FALSE(HostExists("c/A.TXT"));
  EXPECT_EQ(StatementCode([] { Kill("C:\\A.TXT"); }), kErrFileNotFound);
  // Kill does not see folders, so an existing one is not found rather than refused.
  EXPECT_EQ(StatementCode([] { Kill("C:\\NEW"); }), kErrFileNotFound);
  Kill("C:\\*.BAK");
  EXPECT_FALSE(HostExists("c/B.BAK"));
  EXPECT_FALSE(HostExists("c/C.BAK"));
}

TEST_F(TextFileTest, KillRefusesAReadOnlyFile) {
  MakeFile("c/RO.TXT", 1);
  fs::permissions(Host("c/RO.TXT"), fs::perms::owner_read);
  // Removing a file on the host asks for write permission on its folder, not on the file, so Kill
  // has to make this refusal itself.
  EXPECT_EQ(StatementCode([] { Kill("C:\\RO.TXT"); }), kErrPathFileAccess);
  EXPECT_TRUE(HostExists("c/RO.TXT"));
}

TEST_F(TextFileTest, NameReplacesAFileWithACompleteCopy) {
  MakeFileWith("c/SUB/data file.txt", "old");
  MakeFileWith("c/SUB/NEW.TMP", "new");
  // The target exists and is replaced under its host name, data file.txt, which the DOS side
  // reaches by its alias.
  Name("C:\\SUB\\NEW.TMP", "C:\\SUB\\" + AliasOf("data file.txt"));
  EXPECT_EQ(Contents("c/SUB/data file.txt"), "new");
  EXPECT_FALSE(HostExists("c/SUB/NEW.TMP"));
  // A move into another folder of the same drive; the new name is made in capitals.
  Name("C:\\SUB\\" + AliasOf("data file.txt"), "C:\\moved.txt");
  EXPECT_EQ(Contents("c/MOVED.TXT"), "new");
  EXPECT_EQ(StatementCode([] { Name("C:\\NONE.TXT", "C:\\X.TXT"); }), kErrFileNotFound);
  EXPECT_EQ(StatementCode([] { Name("C:\\MOVED.TXT", "A:\\X.TXT"); }), kErrRenameAcrossDisks);
}

}  // namespace
}  // namespace corvane

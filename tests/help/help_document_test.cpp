/*
 * Writes small documents into temporary folders mounted as C: and A:, loads them with
 * LoadHelpDocument and compares the resulting table entry by entry. Text starts at entry 1, and
 * LineTotal is one more than the number of text lines, because it also counts the zero entry after
 * them. The tests share the global machine M, which the fixture resets and mounts anew before each
 * one, with C: as the current drive.
 */
#include "help/help_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"
#include "state.h"
#include "support/headless.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// NUL bytes, not blanks: this tells an entry that holds no line from an empty line of the
// document, which is Padded("").
const std::string kZeros(kHelpWidth, '\0');

std::string Padded(const std::string& text) {
  std::string line = text;
  // Cuts as well as pads, so a longer text would lose its end.
  line.resize(kHelpWidth, ' ');
  return line;
}

class HelpDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "c");
    fs::create_directory(dir / "a");
    M = Machine{};
    MountDrives({{'C', (dir / "c").string()}, {'A', (dir / "a").string(), false, true, 1440}},
                (dir / "c").string());
  }
  // Runs before the fixture's members are destroyed, so M lets go of the drives while their
  // folders still exist.
  void TearDown() override { M = Machine{}; }
  void Write(const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test loads it.
    std::ofstream(dir / "c" / "CRVN.DOC", std::ios::binary) << bytes;
  }

  corvane::testing::TempFolder dir;
};

TEST_F(HelpDocumentTest, LinesAreFixedWidthWithZeroEntriesAroundThem) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "Line " + std::to_string(i) + "\r\n";
  Write(text);
  HelpDocument doc = LoadHelpDocument("CRVN.DOC");
  EXPECT_EQ(doc.LineTotal, 101);
  // 100 lines give a LineTotal of 101, and 30 more entries make 131; entries 101 to 130 hold
  // zeros.
  ASSERT_EQ(doc.HelpLines.size(), 131u);  // entries 0 to n + 30
  EXPECT_EQ(doc.HelpLines[0], kZeros);
  EXPECT_EQ(doc.HelpLines[1], Padded("Line 1"));
  EXPECT_EQ(doc.HelpLines[100], Padded("Line 100"));
  for (int i = 101; i <= 130; ++i) EXPECT_EQ(doc.HelpLines[i], kZeros) << i;
}

TEST_F(HelpDocumentTest, LongLinesAreCutAndEveryLineEndCounts) {
  std::string sixty(60, 'x');
  // The 60th character differs from the rest, so its absence shows that the cut falls after 59.
  sixty.back() = 'Y';
  Write(sixty + "\r\n\r\nlf only\nlast without end");
  HelpDocument doc = LoadHelpDocument("crvn.doc");
  EXPECT_EQ(doc.LineTotal, 5);
  EXPECT_EQ(doc.HelpLines[1], std::string(59, 'x'));
  // The empty line between two CR LF pairs is a real line and so holds blanks, unlike the zero
  // entry 5 after the last line.
  EXPECT_EQ(doc.HelpLines[2], Padded(""));
  EXPECT_EQ(doc.HelpLines[3], Padded("lf only"));
  EXPECT_EQ(doc.HelpLines[4], Padded("last without end"));
  EXPECT_EQ(doc.HelpLines[5], kZeros);
}

TEST_F(HelpDocumentTest, EmptyDocumentHasOnlyTheZeroLine) {
  Write("");
  HelpDocument doc = LoadHelpDocument("CRVN.DOC");
  EXPECT_EQ(doc.LineTotal, 1);
  ASSERT_EQ(doc.HelpLines.size(), 31u);
  for (const std::string& line : doc.HelpLines) EXPECT_EQ(line, kZeros);
}

void ExpectNotFound(const HelpDocument& doc) {
  EXPECT_EQ(doc.LineTotal, 1);
  // One entry more than the 31 of an empty document, although LineTotal is 1 in both; the message
  // stands at entry 5, beyond LineTotal.
  ASSERT_EQ(doc.HelpLines.size(), 32u);  // entries 0 to 31
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(doc.HelpLines[i], i == 5 ? Padded("               Help file not found.") : kZeros)
        << i;
}

TEST_F(HelpDocumentTest, MissingDocumentSaysSoOnTheFifthLine) {
  ExpectNotFound(LoadHelpDocument("CRVN.DOC"));
  fs::create_directory(dir / "c" / "CRVN.DOC");  // a directory is not a document
  ExpectNotFound(LoadHelpDocument("CRVN.DOC"));
}

TEST_F(HelpDocumentTest, UnreadableDriveCountsAsNotFound) {
  std::ofstream(dir / "a" / "DISK01" / "CRVN.DOC", std::ios::binary) << "text\r\n";
  SelectDrive("A");
  // The current drive now has no disk, which must give the same result as a missing file and not
  // an error.
  EjectDisk('A');
  ExpectNotFound(LoadHelpDocument("CRVN.DOC"));
}

TEST_F(HelpDocumentTest, TheCurrentDirectoryComesFirstThenTheInstalledCopiesInOrder) {
  for (const char* folder : {"empty", "first", "second"}) fs::create_directory(dir / folder);
  std::ofstream(dir / "first" / "CRVN.DOC", std::ios::binary) << "first copy\r\n";
  std::ofstream(dir / "second" / "CRVN.DOC", std::ios::binary) << "second copy\r\n";
  // The first folder does not exist and the second lacks the document; both must be passed over
  // before "first" wins over "second".
  std::vector<std::string> folders = {(dir / "missing").string(), (dir / "empty").string(),
                                      (dir / "first").string(), (dir / "second").string()};
  // Dialogs ask for the lower-case name; the installed copy has the upper-case one.
  HelpDocument installed = LoadHelpDocument("crvn.doc", folders);
  EXPECT_EQ(installed.LineTotal, 2);
  EXPECT_EQ(installed.HelpLines[1], Padded("first copy"));
  Write("here\r\n");
  EXPECT_EQ(LoadHelpDocument("CRVN.DOC", folders).HelpLines[1], Padded("here"));
  // The folders do hold a CRVN.DOC, but only the name asked for counts.
  ExpectNotFound(LoadHelpDocument("OTHER.DOC", folders));
}

TEST_F(HelpDocumentTest, TooLongDocumentIsCutWithANote) {
  std::string text;
  for (int i = 1; i <= kHelpLineLimit + 5; ++i) text += "L" + std::to_string(i) + "\r\n";
  Write(text);
  HelpDocument doc = LoadHelpDocument("CRVN.DOC");
  EXPECT_EQ(doc.LineTotal, kHelpLineLimit + 1);
  EXPECT_EQ(doc.HelpLines[kHelpLineLimit - 1], Padded("L" + std::to_string(kHelpLineLimit - 1)));
  // The note takes the last permitted entry, so the text ends one line earlier, at kHelpLineLimit
  // - 1, and LineTotal is the same as for a document of exactly kHelpLineLimit lines.
  EXPECT_EQ(doc.HelpLines[kHelpLineLimit], Padded(kHelpCutNote));
  EXPECT_EQ(doc.HelpLines[kHelpLineLimit + 1], kZeros);
}

}  // namespace
}  // namespace corvane

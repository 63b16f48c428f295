#include "backup/catalogue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "dos/dos_fixture.h"
#include "dos/host_calls.h"

namespace corvane {
namespace {

using testing::StatementCode;

class BackupCatalogue : public testing::DosTest {
 protected:
  Catalogue floppy = CatalogueOf("A:\\");
};

TEST(GeneratedName, SevenDigitsWithLeadingZeros) {
  EXPECT_EQ(GeneratedName(1), "F0000001.CVN");
  EXPECT_EQ(GeneratedName(457), "F0000457.CVN");
  EXPECT_EQ(GeneratedName(32000), "F0032000.CVN");
}

TEST_F(BackupCatalogue, RecordsAreAppendedAsLinesEndedByCrLf) {
  AppendRecord(floppy, "C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT");
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), "C:\\AUTOEXEC.BAT\r\nAUTOEXEC.BAT\r\n");
  Catalogue again = CatalogueOf("A:\\");
  AppendRecord(again, "\\DOS\\EDIT.COM", "F0000001.CVN");
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"),
            "C:\\AUTOEXEC.BAT\r\nAUTOEXEC.BAT\r\n\\DOS\\EDIT.COM\r\nF0000001.CVN\r\n");
}

TEST_F(BackupCatalogue, LookingUpAPathTakesTheLineAfterItsFirstOccurrence) {
  MakeFileWith("a/DISK01/FILELIST.CRV",
               "C:\\A\\README.TXT\r\nREADME.TXT\r\nC:\\B\\README.TXT\r\nF0000001.CVN\r\n"
               "C:\\A\\README.TXT\r\nF0000002.CVN\r\nC:\\LAST.TXT\r\n");
  struct Case {
    std::string path;
    std::optional<std::string> stored;
  };
  for (const Case& c : std::vector<Case>{
           {"C:\\A\\README.TXT", "README.TXT"},
           {"C:\\B\\README.TXT", "F0000001.CVN"},
           {"C:\\LAST.TXT", std::nullopt},  // no line after it
           {"C:\\A\\README.TX", std::nullopt},
           {"c:\\a\\readme.txt", std::nullopt},  // compared exactly
       })
    EXPECT_EQ(LookUpPath(floppy, c.path), c.stored) << c.path;
}

// Records are pairs of lines: a stored name that reads like a path is no record's path.
TEST_F(BackupCatalogue, APathIsLookedForOnlyAtTheStartOfARecord) {
  MakeFileWith("a/DISK01/FILELIST.CRV", "C:\\A.TXT\r\nC:\\B.TXT\r\nC:\\B.TXT\r\nB.TXT\r\n");
  EXPECT_EQ(LookUpPath(floppy, "C:\\B.TXT"), "B.TXT");
  EXPECT_EQ(LookUpPath(floppy, "C:\\A.TXT"), "C:\\B.TXT");
}

TEST_F(BackupCatalogue, NoCatalogueRecordsNothing) {
  EXPECT_EQ(LookUpPath(floppy, "C:\\AUTOEXEC.BAT"), std::nullopt);
  EXPECT_FALSE(HostExists("a/DISK01/FILELIST.CRV"));
}

TEST_F(BackupCatalogue, WhatIsAppendedIsKnownWithoutReadingAgain) {
  EXPECT_EQ(LookUpPath(floppy, "C:\\X.TXT"), std::nullopt);
  AppendRecord(floppy, "C:\\X.TXT", "X.TXT");
  std::filesystem::remove(Host("a/DISK01/FILELIST.CRV"));
  EXPECT_EQ(LookUpPath(floppy, "C:\\X.TXT"), "X.TXT");
  ForgetCatalogue(floppy);  // as after a change of disk
  EXPECT_EQ(LookUpPath(floppy, "C:\\X.TXT"), std::nullopt);
}

TEST_F(BackupCatalogue, GeneratedNamesTakeTheFirstFreeNumber) {
  MakeFile("a/DISK01/F0000001.CVN", 1);
  MakeFile("a/DISK01/F0000002.CVN", 1);
  EXPECT_EQ(MakeStoredName(floppy), "F0000003.CVN");
  EXPECT_EQ(MakeStoredName(floppy), "F0000003.CVN");  // not made yet: still free
  MakeFile("a/DISK01/F0000003.CVN", 1);
  EXPECT_EQ(MakeStoredName(floppy), "F0000004.CVN");
  std::filesystem::remove(Host("a/DISK01/F0000001.CVN"));
  ForgetCatalogue(floppy);
  EXPECT_EQ(MakeStoredName(floppy), "F0000001.CVN");  // a freed number is used again
}

TEST_F(BackupCatalogue, AllGeneratedNamesTakenGivesNoName) {
  MakeFolder("c/FULL");
  for (int n = 1; n <= kStoredNameLimit; ++n)
    std::ofstream(Host("c/FULL/" + GeneratedName(n))).put('x');
  Catalogue full = CatalogueOf("C:\\FULL\\");
  EXPECT_EQ(MakeStoredName(full), "");
  std::filesystem::remove(Host("c/FULL/F0031999.CVN"));
  ForgetCatalogue(full);
  EXPECT_EQ(MakeStoredName(full), "F0031999.CVN");
}

TEST_F(BackupCatalogue, TheStoredNameIsTheRecordedOneElseTheOwnNameElseAGeneratedOne) {
  MakeFileWith("a/DISK01/FILELIST.CRV", "C:\\B\\README.TXT\r\nF0000001.CVN\r\n");
  MakeFile("a/DISK01/F0000001.CVN", 1);
  MakeFile("a/DISK01/README.TXT", 1);
  struct Case {
    std::string path, own, name;
    bool recorded;
  };
  for (const Case& c : std::vector<Case>{
           {"C:\\B\\README.TXT", "README.TXT", "F0000001.CVN", true},
           {"C:\\C\\README.TXT", "README.TXT", "F0000002.CVN", false},
           {"C:\\C\\NEW.TXT", "NEW.TXT", "NEW.TXT", false},
       }) {
    StoredNameChoice choice = ChooseStoredName(floppy, c.path, c.own);
    EXPECT_EQ(choice.name, c.name) << c.path;
    EXPECT_EQ(choice.recorded, c.recorded) << c.path;
  }
}

// A copy the user deleted is still recorded: its name stays taken, or two paths would
// end up recorded with one copy.
TEST_F(BackupCatalogue, NoNameIsTakenThatTheCatalogueRecordsOrThatIsTheCatalogues) {
  MakeFileWith("a/DISK01/FILELIST.CRV",
               "C:\\A.TXT\r\nF0000001.CVN\r\nC:\\B\\README.TXT\r\nREADME.TXT\r\n");
  EXPECT_EQ(MakeStoredName(floppy), "F0000002.CVN");
  struct Case {
    std::string path, own, name;
  };
  for (const Case& c : std::vector<Case>{
           {"C:\\C\\README.TXT", "README.TXT", "F0000002.CVN"},  // recorded for C:\B
           {"C:\\FILELIST.CRV", "FILELIST.CRV", "F0000002.CVN"},
           {"C:\\filelist.crv", "filelist.crv", "F0000002.CVN"},
           {"C:\\NEW.TXT", "NEW.TXT", "NEW.TXT"},
       }) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ChooseStoredName(floppy, c.path, c.own).name, c.name);
  }
}

// A catalogue that fails to open for a moment is still there: the name of a copy it
// records (here one the user deleted) is not given again, whichever host call fails.
TEST_F(BackupCatalogue, ACatalogueThatFailsToOpenKeepsTheNamesItRecordsTaken) {
  MakeFolder("c/BK");
  MakeFileWith("c/BK/FILELIST.CRV", "C:\\A.TXT\r\nF0000001.CVN\r\n");
  Catalogue catalogue = CatalogueOf("C:\\BK\\");
  const std::uint64_t start = sys::Calls();
  EXPECT_EQ(MakeStoredName(catalogue), "F0000002.CVN");
  const std::uint64_t calls = sys::Calls() - start;
  for (int error : {EIO, ENOSPC, EMFILE}) {
    for (std::uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::to_string(error) + " at call " + std::to_string(n));
      Catalogue fresh = CatalogueOf("C:\\BK\\");
      sys::FailCall(n, error);
      std::string name = "(failed)";
      try {
        name = MakeStoredName(fresh);
      } catch (const DosFailure&) {
      }
      sys::FailCall(0, 0);
      EXPECT_NE(name, "F0000001.CVN");
    }
  }
}

// A catalogue is looked up on the disk in the drive, whatever disk was read before.
TEST_F(BackupCatalogue, ADiskChangeIsSeenAtTheNextLookUp) {
  MakeFileWith("a/DISK01/FILELIST.CRV", "C:\\X.TXT\r\nX.TXT\r\n");
  EXPECT_EQ(LookUpPath(floppy, "C:\\X.TXT"), "X.TXT");
  InsertNextDisk('A');
  EXPECT_EQ(LookUpPath(floppy, "C:\\X.TXT"), std::nullopt);
  InsertDisk('A', 1);
  EXPECT_EQ(LookUpPath(floppy, "C:\\X.TXT"), "X.TXT");
}

TEST_F(BackupCatalogue, AnUnendedLastLineIsEndedBeforeARecordIsAppended) {
  MakeFileWith("a/DISK01/FILELIST.CRV", "C:\\A.TXT\r\nA.TXT");
  AppendRecord(floppy, "C:\\B.TXT", "B.TXT");
  EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), "C:\\A.TXT\r\nA.TXT\r\nC:\\B.TXT\r\nB.TXT\r\n");
}

// Every reader stops at a Ctrl+Z: a record appended after one would never be found;
// after half a record, its path would be read as the stored name of the half.
TEST_F(BackupCatalogue, ACatalogueReadOnlyInPartOrEndingInHalfARecordTakesNoMoreRecords) {
  const std::string damaged[] = {
      "C:\\A.TXT\r\nA.TXT\r\n\x1A"
      "C:\\B.TXT\r\nB.TXT\r\n",
      "C:\\A.TXT\r\nA.TXT\r\nC:\\B.TXT\r\n"};
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    MakeFileWith("a/DISK01/FILELIST.CRV", text);
    Catalogue catalogue = CatalogueOf("A:\\");
    EXPECT_EQ(StatementCode([&] { AppendRecord(catalogue, "C:\\N.TXT", "N.TXT"); }), 75);
    EXPECT_EQ(Contents("a/DISK01/FILELIST.CRV"), text);
    EXPECT_EQ(LookUpPath(catalogue, "C:\\A.TXT"), "A.TXT");  // what it holds is still found
  }
}

TEST_F(BackupCatalogue, AFailedAppendLeavesTheCatalogueToBeReadAgain) {
  Catalogue missing = CatalogueOf("C:\\NOWHERE\\");
  EXPECT_THROW(AppendRecord(missing, "C:\\X.TXT", "X.TXT"), FileError);
  EXPECT_FALSE(missing.read);
}

}  // namespace
}  // namespace corvane

// Folder listings are read again whenever the host folder changed.
#include "dos/listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "dos/dos_fixture.h"
#include "state.h"

namespace corvane {
namespace {

using testing::DosTest;

class ListingTest : public DosTest {
 protected:
  ListingTest() { M.dos.settleNs = 0; }
  // An old time stamp on the folder, so that its listing is kept.
  void Age(const std::string& folder) {
    timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host(folder).c_str(), times, 0), 0);
  }
  bool Kept(const std::string& folder) {
    struct stat st {};
    return ::stat(Host(folder).c_str(), &st) == 0 &&
           M.dos.listings.count(
               {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}) == 1;
  }
  std::vector<std::string> Names(const std::string& pattern) {
    std::vector<std::string> names;
    for (int code = FindFirst(pattern, 0); code == 0; code = FindNext()) {
      names.push_back(FoundName());
    }
    return names;
  }
};

TEST_F(ListingTest, ChangesOnTheHostAreSeen) {
  MakeFile("c/DIR/A.TXT", 1);
  Age("c/DIR");
  EXPECT_EQ(Names("C:\\DIR\\*.*"), std::vector<std::string>({"A.TXT"}));
  MakeFile("c/DIR/B.TXT", 1);
  EXPECT_EQ(Names("C:\\DIR\\*.*"), std::vector<std::string>({"A.TXT", "B.TXT"}));
  Age("c/DIR");
  EXPECT_EQ(Names("C:\\DIR\\*.*").size(), 2u);
  // a change whose folder time stamp is put back still moves the change time
  MakeFile("c/DIR/C.TXT", 1);
  Age("c/DIR");
  EXPECT_EQ(Names("C:\\DIR\\*.*").size(), 3u);
}

TEST_F(ListingTest, SizesAreReadAtEachSearch) {
  MakeFile("c/DIR/A.TXT", 1);
  Age("c/DIR");
  Names("C:\\DIR\\*.*");
  MakeFile("c/DIR/A.TXT", 70000);
  ASSERT_EQ(FindFirst("C:\\DIR\\A.TXT", 0), 0);
  std::uint16_t low = 0, high = 0;
  FoundSize(low, high);
  EXPECT_EQ(low + 65536 * high, 70000);
}

TEST_F(ListingTest, TheProgramsOwnChangesAreSeen) {
  MakeFile("c/DIR/A.TXT", 1);
  Age("c/DIR");
  EXPECT_EQ(Names("C:\\DIR\\*.*").size(), 1u);
  EXPECT_EQ(CopyFile("C:\\DIR\\A.TXT", "C:\\DIR\\B.TXT"), 0);
  Name("C:\\DIR\\A.TXT", "C:\\DIR\\C.TXT");
  EXPECT_EQ(Names("C:\\DIR\\*.*"), std::vector<std::string>({"B.TXT", "C.TXT"}));
  Kill("C:\\DIR\\B.TXT");
  MkDir("C:\\DIR\\SUB");
  EXPECT_EQ(Names("C:\\DIR\\*.*"), std::vector<std::string>({"C.TXT"}));
  EXPECT_EQ(DirExists("C:\\DIR\\SUB"), -1);
}

// After each of the program's own changes the listing kept for the folder, brought up to
// date in place, is the one a fresh reading of the folder gives.
TEST_F(ListingTest, KeptListingsMatchAFreshReadingAfterEveryOwnChange) {
  MakeFile("c/DIR/README.TXT", 1);
  MakeFile("c/DIR/readme.txt", 1);
  MakeFile("c/DIR/LONGNA~1.TXT", 1);
  MakeFile("c/DIR/long name.txt", 1);
  MakeFile("c/DIR/long name 2.txt", 1);
  MakeFile("c/SRC.TXT", 1);
  std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"copy to a new name", [] { CopyFile("C:\\SRC.TXT", "C:\\DIR\\NEW.TXT"); }},
      {"copy to a name with ~", [] { CopyFile("C:\\SRC.TXT", "C:\\DIR\\LONGNA~9.TXT"); }},
      {"kill a name others clash with", [] { Kill("C:\\DIR\\README.TXT"); }},
      {"kill a plain name with ~", [] { Kill("C:\\DIR\\LONGNA~1.TXT"); }},
      {"make a folder", [] { MkDir("C:\\DIR\\SUB"); }},
      {"rename over an alias", [] { Name("C:\\DIR\\NEW.TXT", "C:\\DIR\\LONGNA~2.TXT"); }},
      {"rename to a new name", [] { Name("C:\\DIR\\LONGNA~1.TXT", "C:\\DIR\\X.TXT"); }},
      {"text file", [] { TextFile("C:\\DIR\\LOG.TXT", OpenMode::Output).WriteLine("x"); }},
      {"kill a plain name", [] { Kill("C:\\DIR\\X.TXT"); }},
  };
  Age("c/DIR");
  Names("C:\\DIR\\*.*");
  for (auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    EXPECT_TRUE(Kept("c/DIR"));
    std::vector<std::string> kept = Names("C:\\DIR\\*.*");
    ForgetAllListings();
    EXPECT_EQ(kept, Names("C:\\DIR\\*.*"));
    Age("c/DIR");
    Names("C:\\DIR\\*.*");
  }
}

TEST_F(ListingTest, AFolderTheProgramMadeIsKnownEmpty) {
  Age("c");
  MkDir("C:\\NEW");
  EXPECT_EQ(CopyFile("C:\\NEW\\NONE.TXT", "C:\\X.TXT"), 2);
  EXPECT_EQ(FindFirst("C:\\NEW\\*.*", 16), 0);
  EXPECT_EQ(FoundName(), ".");
}

}  // namespace
}  // namespace corvane

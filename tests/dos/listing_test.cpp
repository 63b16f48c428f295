// Folder listings are read again whenever the host folder changed.
#include "dos/listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "dos/dos_fixture.h"
#include "dos/names.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

class ListingTest : public DosTest {
 protected:
  ListingTest() { M.dos.settleNs = 0; }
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
      {"rename over an alias",
       [] { Name("C:\\DIR\\NEW.TXT", "C:\\DIR\\" + AliasOf("long name.txt")); }},
      {"rename to a new name",
       [] { Name("C:\\DIR\\" + AliasOf("long name 2.txt"), "C:\\DIR\\X.TXT"); }},
      {"rename a clashing name to a name with ~",
       [] { Name("C:\\DIR\\" + AliasOf("readme.txt"), "C:\\DIR\\LONGNA~8.TXT"); }},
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
    // Aliases reach the same files, those shown under their plain names included.
    auto reached = [] {
      std::string files;
      for (const char* host : {"readme.txt", "long name.txt", "long name 2.txt"})
        files += std::to_string(FileExists("C:\\DIR\\" + AliasOf(host)));
      return files;
    };
    std::string keptReach = reached();
    ForgetAllListings();
    EXPECT_EQ(kept, Names("C:\\DIR\\*.*"));
    EXPECT_EQ(keptReach, reached());
    Age("c/DIR");
    Names("C:\\DIR\\*.*");
  }
}

// Filling a folder that already holds aliases, in no particular order, keeps its listing
// sorted and its aliases where a fresh reading puts them.
TEST_F(ListingTest, ManyFilesMadeInOneFolderAreListedInOrderWithTheirAliases) {
  MakeFile("c/SRC.TXT", 3);
  for (int i = 0; i < 30; ++i) MakeFile("c/BIG/long name " + std::to_string(i) + ".txt", 1);
  MakeFile("c/BIG/readme.txt", 1);
  Age("c/BIG");
  Names("C:\\BIG\\*.*");
  std::vector<std::string> made;
  for (int i = 0; i < 600; ++i) {
    int n = (i * 337) % 600;  // every number once, out of order
    std::string name = "F" + std::to_string(n) + (n % 3 == 0 ? ".TXT" : ".DAT");
    if (n % 50 == 7) {
      TextFile("C:\\BIG\\" + name, OpenMode::Output).WriteLine("x");
    } else {
      ASSERT_EQ(CopyFile("C:\\SRC.TXT", "C:\\BIG\\" + name), 0);
    }
  }
  // Names that replace what is there (an alias, a lower-case name, a name just made) and
  // a new one next to the aliases.
  for (const std::string& name : {AliasOf("long name 3.txt"), std::string("README.TXT"),
                                  std::string("F5.DAT"), std::string("LONGN~31.TXT")}) {
    ASSERT_EQ(CopyFile("C:\\SRC.TXT", "C:\\BIG\\" + name), 0);
  }
  MkDir("C:\\BIG\\SUB");
  EXPECT_TRUE(Kept("c/BIG"));
  std::vector<std::string> kept = Names("C:\\BIG\\*.*");
  EXPECT_EQ(kept.size(), 30u + 1u + 600u + 1u);
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  ForgetAllListings();
  EXPECT_EQ(kept, Names("C:\\BIG\\*.*"));
  // Removing many through one wildcard, while the search holds the listing.
  Age("c/BIG");
  Names("C:\\BIG\\*.*");
  Kill("C:\\BIG\\F1*.DAT");
  kept = Names("C:\\BIG\\*.*");
  ForgetAllListings();
  EXPECT_EQ(kept, Names("C:\\BIG\\*.*"));
  EXPECT_EQ(CopyFile("C:\\BIG\\F5.DAT", "C:\\F5.DAT"), 0);
  EXPECT_EQ(CopyFile("C:\\BIG\\F10.DAT", "C:\\F10.DAT"), 2);
}

// A name missing from a kept listing is missing without asking the host, until the
// folder or a folder on the way to it changes.
TEST_F(ListingTest, ExistenceTestsInAKeptFolderSeeChangesOnTheHost) {
  MakeFile("c/DIR/SUB/A.TXT", 1);
  Age("c/DIR/SUB");
  Age("c/DIR");
  Age("c");
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* path;
  } cases[] = {
      {"made in the folder", [&] { MakeFile("c/DIR/SUB/B.TXT", 1); }, "C:\\DIR\\SUB\\B.TXT"},
      {"its folder swapped on the way",
       [&] {
         MakeFile("c/OTHER/SUB/C.TXT", 1);
         fs::rename(Host("c/DIR"), Host("c/GONE"));
         fs::rename(Host("c/OTHER"), Host("c/DIR"));
       },
       "C:\\DIR\\SUB\\C.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(FileExists(c.path), 0);
    EXPECT_EQ(FileExists("C:\\DIR\\SUB\\A.TXT"), -1);
    c.change();
    EXPECT_EQ(FileExists(c.path), -1);
    Age("c/DIR/SUB");
    Age("c/DIR");
    Age("c");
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

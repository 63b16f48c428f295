// Folder listings are read again whenever the host folder changed.
#include <fcntl.h>
#include <sys/stat.h>

#include "dos/dos_fixture.h"

namespace corvane {
namespace {

using testing::DosTest;

class ListingTest : public DosTest {
 protected:
  // An old time stamp on the folder, so that its listing is kept.
  void Age(const std::string& folder) {
    timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host(folder).c_str(), times, 0), 0);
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

}  // namespace
}  // namespace corvane

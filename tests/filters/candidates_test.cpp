/*
 * Checks how candidate directories are gathered, thinned and ordered, using directories made on
 * the host and mounted as C:\. ScanCandidates fills a CandidateList, DropFilteredCandidates takes
 * out the entries already in the filter list, and SortCandidates orders what is left. Most checks
 * call these directly, while the limit is also reached through the AddFilter dialog. Directories
 * are made before Mount, and keys are queued before the call that consumes them.
 */
#include "filters/candidates.h"

#include <gmock/gmock.h>

#include "filters/filter_fixture.h"
#include "operations.h"
#include "ui/input.h"

namespace corvane {
namespace {

using Candidates = FilterFixture;
using ::testing::HasSubstr;

std::vector<std::string> Entries(const CandidateList& list) {
  std::vector<std::string> out;
  // Entries are numbered from 1, so the loop runs up to and including count.
  for (int i = 1; i <= list.count; ++i) out.push_back(list.entries(i));
  return out;
}

TEST_F(Candidates, ScanIsBreadthFirstWithFullPathsThenSorted) {
  MakeDirs({"DOS/UTIL", "TEMP", "CRVNTEMP"});
  WriteHostFile("FILE.TXT", "x");
  Mount();
  CandidateList list;
  ASSERT_EQ(ScanCandidates("C:\\", list), ScanResult::Complete);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"C:\\", "C:\\CRVNTEMP", "C:\\DOS", "C:\\TEMP",
                                                     "C:\\DOS\\UTIL"}));
  ASSERT_TRUE(SortCandidates(list));
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"C:\\", "C:\\CRVNTEMP", "C:\\DOS",
                                                     "C:\\DOS\\UTIL", "C:\\TEMP"}));
}

TEST_F(Candidates, StartingDirectoryWithoutDriveGivesPathsWithoutLeadingBackslash) {
  MakeDirs({"DOS/UTIL"});
  Mount();
  CandidateList list;
  ASSERT_EQ(ScanCandidates("\\DOS", list), ScanResult::Complete);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"\\DOS", "DOS\\UTIL"}));
}

// Matching is by exact case: "C:\B" and "C:\C" go, but the filter "c:\a" leaves C:\A in the list.
TEST_F(Candidates, FilteredCandidatesAreDroppedExactly) {
  MakeDirs({"A", "B", "C"});
  Mount();
  SetFilters({"C:\\B", "c:\\a", "C:\\C"});
  CandidateList list;
  ASSERT_EQ(ScanCandidates("C:\\", list), ScanResult::Complete);
  ASSERT_TRUE(DropFilteredCandidates(list));
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"C:\\", "C:\\A"}));
}

TEST_F(Candidates, EscStopsTheScanTheDropAndTheSort) {
  MakeDirs({"A", "B"});
  Mount();
  CandidateList list;
  host_.BusyKey(kEsc);
  EXPECT_EQ(ScanCandidates("C:\\", list), ScanResult::Stopped);
  // The first Esc is used up by the stopped scan, so this one completes and refills the same list
  // for the two steps below.
  ASSERT_EQ(ScanCandidates("C:\\", list), ScanResult::Complete);
  SetFilters({"C:\\X"});
  host_.BusyKey(kEsc);
  EXPECT_FALSE(DropFilteredCandidates(list));
  host_.BusyKey(kEsc);
  EXPECT_FALSE(SortCandidates(list));
}

// The scan reaching 2000 candidates ends Add Filter with the backup's limit message,
// changing nothing; exactly 2000 pass.
TEST_F(Candidates, MoreThanTwoThousandStopsWithTheLimitMessage) {
  // The starting directory counts as a candidate too, so 2000 subdirectories make 2001, one over
  // the limit.
  for (int i = 0; i < kCandidateCapacity; ++i)
    std::filesystem::create_directories(root_ / ("D" + std::to_string(i)));
  Mount();
  std::string box;
  host_.Key(kEnter);  // Ok on the starting directory ...
  host_.Then([&] { box = ScreenRows(); });
  host_.Key(kEnter);  // ... and the box: Add Filter is over
  AddFilter(S.MouseFlag);
  EXPECT_THAT(box, HasSubstr("More than 2000 directories were found."));
  EXPECT_THAT(box, HasSubstr("This exceeds the limit that this program can handle."));
  EXPECT_THAT(box, HasSubstr("Please limit your search by selecting a starting directory."));
  EXPECT_TRUE(S.FilterList(1).empty());
  EXPECT_FALSE(std::filesystem::exists(root_ / "SKIPDIR.DAT"));

  std::filesystem::remove_all(root_ / "D0");
  Mount();
  CandidateList list;
  EXPECT_EQ(ScanCandidates("C:\\", list), ScanResult::Complete);
  EXPECT_EQ(list.count, kCandidateCapacity);
}

}  // namespace
}  // namespace corvane

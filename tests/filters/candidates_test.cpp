#include "filters/candidates.h"

#include "filters/filter_fixture.h"
#include "ui/input.h"

namespace corvane {
namespace {

using Candidates = FilterFixture;

std::vector<std::string> Entries(const CandidateList& list) {
  std::vector<std::string> out;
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
  ASSERT_EQ(ScanCandidates("C:\\", list), ScanResult::Complete);
  SetFilters({"C:\\X"});
  host_.BusyKey(kEsc);
  EXPECT_FALSE(DropFilteredCandidates(list));
  host_.BusyKey(kEsc);
  EXPECT_FALSE(SortCandidates(list));
}

TEST_F(Candidates, MoreThanTwoThousandStopsWithTheLimitMessage) {
  for (int i = 0; i < kCandidateCapacity; ++i)
    std::filesystem::create_directories(root_ / ("D" + std::to_string(i)));
  Mount();
  CandidateList list;
  bool boxShown = false;
  host_.Then([&] { boxShown = true; });
  host_.Key(kEnter);
  EXPECT_EQ(ScanCandidates("C:\\", list), ScanResult::TooMany);
  EXPECT_TRUE(boxShown);
  std::filesystem::remove_all(root_ / "D0");
  Mount();
  EXPECT_EQ(ScanCandidates("C:\\", list), ScanResult::Complete);
  EXPECT_EQ(list.count, kCandidateCapacity);
}

}  // namespace
}  // namespace corvane

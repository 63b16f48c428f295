/*
 * Holds SortLargestFirst to the exact result of a plain exchange sort, including the order of
 * equal sizes, and then tests SortBackupList, which sorts the list in S and reads keys meanwhile.
 * MakeList labels the entries with their first positions, so Order can show where each one went.
 * The reference is too slow for big lists but simple enough to check by eye. Stopping early is
 * tested through the callback and through Esc.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup/size_sort.h"
#include "state.h"
#include "support/fake_host.h"
#include "ui/input.h"

namespace corvane {
namespace {

// The exchange procedure as written: the reference the fast sort must match.
void ReferenceSort(BackupListArrays& list, int count) {
  // Only a strictly larger size is exchanged, but equal sizes can still change order. With A, B, C
  // of 5, 5, 7 the first pass swaps C with A, which puts A behind B.
  for (int i = 0; i < count; ++i)
    for (int j = count - 1; j >= i + 1; --j)
      if (list.FileSize[j] > list.FileSize[i]) ExchangeEntries(list, i, j);
}

// A list whose entry k is named by k (NamePart), with FileDir k as well.
BackupListArrays MakeList(const std::vector<double>& sizes) {
  BackupListArrays list;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    std::array<char, 8> name;
    name.fill(' ');
    std::string text = std::to_string(k);
    std::copy(text.begin(), text.end(), name.begin());
    list.NamePart.push_back(name);
    list.ExtPart.push_back({' ', ' ', ' ', ' '});
    list.FileSize.push_back(sizes[k]);
    // FileDir has 16 bits, so these labels stay distinct only for lists of up to 32768 entries.
    list.FileDir.push_back(static_cast<std::int16_t>(k));
    list.Asked.push_back(0);
  }
  return list;
}

std::vector<int> Order(const BackupListArrays& list) {
  return {list.FileDir.begin(), list.FileDir.end()};
}

// The sort asks this callback whether to go on, so true means continue.
const auto kNeverStop = [] { return true; };

TEST(SizeSort, ExamplesFromTheExchangeProcedure) {
  struct Case {
    std::vector<double> sizes;
    std::vector<int> order;
  };
  for (const Case& c : std::vector<Case>{
           {{10, 30, 20}, {1, 2, 0}},
           {{5, 5, 7}, {2, 1, 0}},  // A, B, C become C, B, A
           {{4, 4, 4, 4}, {0, 1, 2, 3}},
           {{9}, {0}},
           {{}, {}},
       }) {
    BackupListArrays list = MakeList(c.sizes);
    EXPECT_TRUE(SortLargestFirst(list, static_cast<int>(c.sizes.size()), kNeverStop));
    EXPECT_EQ(Order(list), c.order);
  }
}

TEST(SizeSort, MatchesTheExchangeProcedureOnRandomLists) {
  std::mt19937 random(20261223);
  for (int round = 0; round < 420; ++round) {
    int count = static_cast<int>(random() % 300) + 1;
    if (round >= 400) count = 3000;  // long enough for every size to meet many passes
    int distinct = static_cast<int>(random() % 12) + 1;  // few sizes: many ties
    std::vector<double> sizes(count);
    for (double& size : sizes) size = static_cast<double>(random() % distinct) * 1000.0;
    if (round % 4 == 0) {  // long descending runs, the procedure's busiest case
      // With count 10 and distinct 3 the last five sizes become 8, 7, 6, 5, 4.
      for (int k = count / 2; k < count; ++k) sizes[k] = count - k + distinct;
    }
    BackupListArrays fast = MakeList(sizes), reference = MakeList(sizes);
    ASSERT_TRUE(SortLargestFirst(fast, count, kNeverStop));
    ReferenceSort(reference, count);
    // Equal sizes in a different order would pass a check of FileSize alone; the labels in FileDir
    // show the difference.
    ASSERT_EQ(Order(fast), Order(reference)) << "round " << round;
    ASSERT_EQ(fast.FileSize, reference.FileSize);
    ASSERT_EQ(fast.NamePart, reference.NamePart);
  }
}

TEST(SizeSort, LeavesAskedWhereItWas) {
  BackupListArrays list = MakeList({1, 2, 3});
  // Every entry but the middle one moves here, while the Asked values stay at their positions.
  list.Asked = {0, -1, 5};
  SortLargestFirst(list, 3, kNeverStop);
  EXPECT_EQ(list.Asked, (std::vector<std::int16_t>{0, -1, 5}));
}

TEST(SizeSort, StopsAsSoonAsAskedTo) {
  std::vector<double> sizes(5000);
  for (int k = 0; k < 5000; ++k) sizes[k] = k;  // ascending: an exchange in every pass
  BackupListArrays list = MakeList(sizes);
  int asked = 0;
  EXPECT_FALSE(SortLargestFirst(list, 5000, [&] { return ++asked < 3; }));
  // Exactly three calls: after the first false the sort does not ask again.
  EXPECT_EQ(asked, 3);
}

TEST(SortBackupList, EscStopsTheSort) {
  testing::FakeHost host;
  S.BackupList = MakeList({1, 2, 3, 4});
  S.FileCount = 4;
  host.BusyKey(kEsc);
  EXPECT_FALSE(SortBackupList());
}

TEST(SortBackupList, OtherKeysAreDropped) {
  testing::FakeHost host;
  S.BackupList = MakeList({1, 2, 3, 4});
  S.FileCount = 4;
  host.BusyKey("x");
  host.BusyKey(kEsc);
  EXPECT_TRUE(SortBackupList());
  EXPECT_EQ(S.BackupList.FileSize, (std::vector<double>{4, 3, 2, 1}));
  // Four files are sorted after a single poll, which takes the x, so the Esc behind it is not
  // read.
  EXPECT_EQ(host.busyPolls, 1);
}

TEST(SortBackupList, OneFileNeedsNoPoll) {
  testing::FakeHost host;
  S.BackupList = MakeList({7});
  S.FileCount = 1;
  host.BusyKey(kEsc);
  EXPECT_TRUE(SortBackupList());
  // The queued Esc stays unread, since a single file returns true without a poll.
  EXPECT_EQ(host.busyPolls, 0);
}

TEST(SortBackupList, SortsTheFileListAndSaysSo) {
  testing::FakeHost host;
  S.BackupList = MakeList({10, 30, 20});
  // No search has run here, so the count is set by hand to match the list.
  S.FileCount = 3;
  EXPECT_TRUE(SortBackupList());
  EXPECT_EQ(S.BackupList.FileSize, (std::vector<double>{30, 20, 10}));
}

}  // namespace
}  // namespace corvane

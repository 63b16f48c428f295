#include "backup/line_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {
namespace {

// Random lines, many of them alike and many of one hash slot's run (a table grown from
// 64 slots to thousands), looked up and added as a catalogue does: each lookup finds the
// first line of its text, as a map of the texts to their first lines would.
TEST(LineIndex, FindsTheFirstLineOfEachTextAsAMapWould) {
  std::mt19937 random(11);
  std::vector<std::string> lines;
  std::unordered_map<std::string, std::size_t> first;
  LineIndex index;
  auto text = [&] {
    const int n = static_cast<int>(random() % 6000);
    return n % 3 == 0 ? std::to_string(n)
                      : "C:\\D" + std::to_string(n % 97) + "\\F" + std::to_string(n);
  };
  for (int step = 0; step < 20000; ++step) {
    const std::string looked = text();
    auto expected = first.find(looked);
    ASSERT_EQ(index.Find(looked, lines),
              expected == first.end() ? LineIndex::kNone : expected->second)
        << "step " << step;
    if (random() % 2 == 0) {
      lines.push_back(text());
      first.try_emplace(lines.back(), lines.size() - 1);
      index.Add(lines.size() - 1, lines);
      ASSERT_EQ(index.size(), first.size());
    }
  }
  EXPECT_EQ(index.Find("", lines), LineIndex::kNone);
  lines.emplace_back();
  index.Add(lines.size() - 1, lines);
  EXPECT_EQ(index.Find("", lines), lines.size() - 1);
}

}  // namespace
}  // namespace corvane

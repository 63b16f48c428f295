// The packed folder entries answer as a plain sorted map of the same entries would,
// whatever is added and removed, through every merge of the side part.
#include "dos/folder_entries.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

// DOS name -> host name and kind: the reference.
using Model = std::map<std::string, std::pair<std::string, bool>>;

// Short names, and full eight-letter ones that agree in their first eight bytes and
// differ only after them, or not at all.
std::string DosName(std::mt19937& random) {
  if (random() % 4 == 0) {
    std::string name = "ABCDEF" + std::to_string(10 + random() % 3);
    static const char* const kExtensions[] = {"", ".", ".A", ".AB", ".ABC", ".B", ".ZZ"};
    std::string extension = kExtensions[random() % 7];
    return extension == "." ? name : name + extension;
  }
  std::string name = "F" + std::to_string(random() % 3000);
  if (random() % 3 != 0) name += random() % 2 ? ".TXT" : ".D";
  return name;
}

// The DOS name itself, another case of it, or a long host name (some longer than 127
// characters, whose length takes two bytes).
std::string HostName(std::mt19937& random, const std::string& dos) {
  switch (random() % 4) {
    case 0:
      return "f" + dos.substr(1);
    case 1:
      return "a long host name for " + dos + std::string(random() % 200, 'x');
    default:
      return dos;
  }
}

void ExpectSame(const FolderEntries& entries, const Model& model) {
  ASSERT_EQ(entries.size(), model.size());
  std::vector<std::string> walked, expected;
  bool plain = true;
  for (EntryView e : entries)
    walked.push_back(std::string(e.dosName) + "|" + std::string(e.hostName) + (e.isDir ? "/" : ""));
  for (const auto& [dos, host] : model) {
    expected.push_back(dos + "|" + host.first + (host.second ? "/" : ""));
    plain = plain && host.first == dos;
  }
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(entries.AllPlain(), plain);
}

TEST(FolderEntries, ExamplesOfLookupsAndChanges) {
  FolderEntries entries;
  entries.Assign({"B.TXT", "A", "C"}, {"b.txt", "A", "C"}, {false, true, false});
  std::optional<DirEntry> found = entries.Find("B.TXT");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->hostName, "b.txt");
  EXPECT_TRUE(entries.Find("A")->isDir);
  EXPECT_FALSE(entries.Find("B"));
  EXPECT_FALSE(entries.AllPlain());
  EXPECT_TRUE(entries.Erase("B.TXT"));
  EXPECT_FALSE(entries.Erase("B.TXT"));
  EXPECT_TRUE(entries.AllPlain());
  entries.Insert("AB", "AB", false);
  entries.Insert("AB", "other", true);  // the name is taken: nothing changes
  Model model = {{"A", {"A", true}}, {"AB", {"AB", false}}, {"C", {"C", false}}};
  ExpectSame(entries, model);
}

TEST(FolderEntries, TwoEntriesOfOneDosNameKeepTheFirst) {
  FolderEntries entries;
  entries.Assign({"X", "X"}, {"first", "second"}, {false, false});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.Find("X")->hostName, "first");
}

// Random folders, grown and shrunk far past the side part's limit, against the map.
TEST(FolderEntries, AnswersAreThoseOfASortedMap) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Model model;
    std::vector<std::string> dos, host;
    std::vector<bool> isDir;
    for (int i = static_cast<int>(random() % 1500); i > 0; --i) {
      std::string name = DosName(random);
      dos.push_back(name);
      host.push_back(HostName(random, name));
      isDir.push_back(random() % 5 == 0);
      model.emplace(name, std::make_pair(host.back(), isDir.back()));
    }
    FolderEntries entries;
    entries.Assign(dos, host, isDir);
    ExpectSame(entries, model);
    for (int step = 0; step < 6000; ++step) {
      std::string name = DosName(random);
      // Growing for the first half, shrinking for the second.
      if (random() % 2 == static_cast<unsigned>(step < 3000 ? 0 : 1)) {
        std::string hostName = HostName(random, name);
        bool dir = random() % 5 == 0;
        entries.Insert(name, hostName, dir);
        model.emplace(name, std::make_pair(hostName, dir));
      } else {
        EXPECT_EQ(entries.Erase(name), model.erase(name) == 1) << name;
      }
      std::string asked = DosName(random);
      std::optional<DirEntry> found = entries.Find(asked);
      auto expected = model.find(asked);
      ASSERT_EQ(found.has_value(), expected != model.end()) << asked;
      if (found) {
        EXPECT_EQ(found->hostName, expected->second.first);
        EXPECT_EQ(found->isDir, expected->second.second);
      }
      if (step % 500 == 0) ExpectSame(entries, model);
    }
    ExpectSame(entries, model);
  }
}

}  // namespace
}  // namespace corvane

#include "dos/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace corvane {
namespace {

std::map<std::string, std::string> Shown(const std::vector<std::string>& hostNames) {
  std::vector<std::string> dos = DosNames(hostNames);
  std::map<std::string, std::string> shown;
  for (std::size_t i = 0; i < hostNames.size(); ++i) shown[hostNames[i]] = dos[i];
  return shown;
}

TEST(DosNames, ValidNamesAreUpperCasedAndTheRestGetAliases) {
  struct Case {
    const char* host;
    const char* dos;
  } cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme", "README"},
      {"Long File Name.txt", "LONGFI~1.TXT"},
      {"abcdefghi", "ABCDEF~1"},
      {"x.html", "X~1.HTM"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"my file.txt", "MYFILE~1.TXT"},
      {"caf\xC3\xA9.txt", "CAF_~1.TXT"},
      {".bashrc", "BASHRC~1"},
      {"a+b.txt", "A_B~1.TXT"},
      {"name.", "NAME~1"},
      {"...", "_~1"},
      {"$dat!(1)", "$DAT!(1)"},
      {"x.y.", "XY~1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(DosNames({c.host}), std::vector<std::string>({c.dos}));
  }
}

TEST(DosNames, NamesThatClashOnceUpperCasedAreNumberedInSortedOrder) {
  auto shown = Shown({"readme.txt", "README.TXT", "ReadMe.txt"});
  EXPECT_EQ(shown["README.TXT"], "README.TXT");
  EXPECT_EQ(shown["ReadMe.txt"], "README~1.TXT");
  EXPECT_EQ(shown["readme.txt"], "README~2.TXT");
}

TEST(DosNames, AliasesSkipNamesThatAreTakenAndShortenPastNine) {
  std::vector<std::string> hosts = {"LONGNA~1.TXT"};
  for (int i = 0; i < 11; ++i) hosts.push_back("longname " + std::to_string(10 + i) + ".txt");
  auto shown = Shown(hosts);
  EXPECT_EQ(shown["LONGNA~1.TXT"], "LONGNA~1.TXT");
  EXPECT_EQ(shown["longname 10.txt"], "LONGNA~2.TXT");
  EXPECT_EQ(shown["longname 17.txt"], "LONGNA~9.TXT");
  EXPECT_EQ(shown["longname 18.txt"], "LONGN~10.TXT");
  EXPECT_EQ(shown["longname 20.txt"], "LONGN~12.TXT");
}

TEST(DosNames, TheSameFolderShowsTheSameAliasesWhateverTheReadingOrder) {
  std::vector<std::string> hosts = {"b long.txt", "a long.txt", "A LONG.TXT", "c", "C"};
  auto first = Shown(hosts);
  std::reverse(hosts.begin(), hosts.end());
  EXPECT_EQ(Shown(hosts), first);
  std::vector<std::string> dos;
  for (auto& [host, name] : first) dos.push_back(name);
  std::sort(dos.begin(), dos.end());
  EXPECT_EQ(std::adjacent_find(dos.begin(), dos.end()), dos.end());
}

TEST(DosNames, ValidDosNames) {
  for (const char* name : {"A", "README", "AUTOEXEC.BAT", "F0000001.CVN", "A.B", "~$X.Y"}) {
    EXPECT_TRUE(IsValidDosName(name)) << name;
  }
  for (const char* name : {"", ".", "..", ".A", "A.", "ABCDEFGHI", "A.BCDE", "A.B.C", "A B", "A*",
                           "A?", "A\\B", "A:B", "\xE9"}) {
    EXPECT_FALSE(IsValidDosName(name)) << name;
  }
}

TEST(FcbMatch, PatternsMatchAsDosMatchesThem) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "A.TXT", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*", "README", true},
      {"*", "A.TXT", false},
      {"*.TXT", "A.TXT", true},
      {"*.TXT", "A.TX", false},
      {"*.TXT", "README", false},
      {"?.TXT", "A.TXT", true},
      {"?.TXT", "AB.TXT", false},
      {"A?.TXT", "A.TXT", true},
      {"A?.TXT", "AB.TXT", true},
      {"READ*", "README", true},
      {"READ*", "README.TXT", false},
      {"*.T?T", "A.TXT", true},
      {"a*.txt", "ABC.TXT", true},
      {"R*ME", "RAT", true},
      {"README", "README", true},
      {"README", "README.TXT", false},
      {"*.", "README", true},
      {"????????.???", "F0000001.CVN", true},
      {"B*.*", "A.TXT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(FcbMatch(FcbFields(c.pattern), c.name), c.match);
  }
}

TEST(FcbName, FieldsWithoutWildcardsNameOneEntry) {
  EXPECT_EQ(FcbName(FcbFields("readme")), "README");
  EXPECT_EQ(FcbName(FcbFields("a.txt")), "A.TXT");
  EXPECT_EQ(FcbName(FcbFields("LONGFILENAME.TEXT")), "LONGFILE.TEX");  // as DOS truncates
}

}  // namespace
}  // namespace corvane

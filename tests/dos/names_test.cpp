/*
 * Checks how host file names become 8.3 DOS names and how DOS wildcard patterns match them, using
 * literal strings only. The naming tests hand DosNames a whole folder at once, because the name
 * one file is shown under can depend on the others beside it. They compare the result with
 * AliasOf, which sees a single name. The pattern tests go through FcbFields, whose result FcbMatch
 * holds against a name and FcbName turns back into one.
 */
#include "dos/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace corvane {
namespace {

// Pairs each host name with the DOS name at the same index, so DosNames must answer in the order
// it was asked. The map sorts by host name, which lets two results be compared whatever order the
// names went in. A host name given twice would leave one entry.
std::map<std::string, std::string> Shown(const std::vector<std::string>& hostNames) {
  std::vector<std::string> dos = DosNames(hostNames);
  std::map<std::string, std::string> shown;
  for (std::size_t i = 0; i < hostNames.size(); ++i) shown[hostNames[i]] = dos[i];
  return shown;
}

TEST(DosNames, ValidNamesAreUpperCasedAndTheRestGetAliases) {
  struct Case {
    const char* host;
    const char* dos;  // "" for the host name's alias
  } cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme", "README"},
      {"$dat!(1)", "$DAT!(1)"},
      {"Long File Name.txt", ""},
      {"abcdefghi", ""},
      {"x.html", ""},
      {".bashrc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    // Each name is alone in its folder, so nothing clashes and a valid lower-case name can take
    // its plain upper-case form.
    EXPECT_EQ(DosNames({c.host}),
              std::vector<std::string>({*c.dos != 0 ? std::string(c.dos) : AliasOf(c.host)}));
  }
}

// Two allowed characters, a tilde, five hash characters, up to three of the extension.
TEST(DosNames, AnAliasIsMadeFromItsOwnHostNameAlone) {
  // Characters not allowed in DOS names are dropped, and an underscore fills a lead that comes out
  // short: x.html gives X_. A leading dot starts no extension, and a final dot leaves it empty, so
  // x.y. gives XY and nothing after the hash.
  struct Case {
    const char* host;
    const char* lead;  // what comes before the hash
    const char* ext;   // what follows it
  } cases[] = {
      {"report-final.txt", "RE~", ".TXT"},
      {"Long File Name.txt", "LO~", ".TXT"},
      {"abcdefghi", "AB~", ""},
      {"x.html", "X_~", ".HTM"},
      {"archive.tar.gz", "AR~", ".GZ"},
      {"my file.txt", "MY~", ".TXT"},
      {"\xC3\xA9t\xC3\xA9.txt", "T_~", ".TXT"},
      {".bashrc", "BA~", ""},
      {"a+b.txt", "AB~", ".TXT"},
      {"name.", "NA~", ""},
      {"...", "__~", ""},
      {"x.y.", "XY~", ""},
      {"a b.t x t", "AB~", ".TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::string alias = AliasOf(c.host);
    EXPECT_TRUE(IsValidDosName(alias)) << alias;
    EXPECT_TRUE(IsAliasShaped(alias)) << alias;
    EXPECT_EQ(alias.substr(0, 3), c.lead);
    // Three lead characters and five of hash put the extension, dot included, at index 8. Without
    // an extension the alias is exactly 8 long and substr gives an empty string.
    EXPECT_EQ(alias.substr(8), c.ext);
    for (char h : alias.substr(3, 5)) EXPECT_TRUE(std::isdigit(h) || std::isupper(h)) << alias;
  }
  // The hash is fixed, whatever the run or the machine: an old catalogue's aliases
  // reach the same files.
  EXPECT_EQ(AliasOf("report-final.txt"), "RE~VV2FC.TXT");
  // Shares its lead and extension with the alias above, so only the hash tells the two files
  // apart.
  EXPECT_EQ(AliasOf("report-draft.txt"), "RE~707H3.TXT");
  EXPECT_EQ(AliasOf("Long File Name.txt"), "LO~104ZC.TXT");
}

TEST(DosNames, OtherNamesComingAndGoingNeverMoveAnAlias) {
  const std::vector<std::string> hosts = {"report-final.txt", "report-draft.txt", "report.txt",
                                          "REPORT.TXT",       "Report.Txt",       "a long name",
                                          "another long one", "RE~00000.TXT"};
  // Every subset of the folder shows each of its names as the whole folder does, but
  // for names whose clashing partner is gone.
  auto whole = Shown(hosts);
  // Bit i of subset stands for hosts[i]: subset 5, binary 101, is the folder holding
  // report-final.txt and report.txt. Eight names make 256 folders, the empty one included.
  for (std::uint32_t subset = 0; subset < (1u << hosts.size()); ++subset) {
    std::vector<std::string> some;
    for (std::size_t i = 0; i < hosts.size(); ++i)
      if (subset & (1u << i)) some.push_back(hosts[i]);
    for (auto& [host, dos] : Shown(some)) {
      // Valid names are passed over because theirs may rightly change: report.txt is shown as
      // REPORT.TXT when alone, but under its alias once REPORT.TXT is there too.
      if (!IsValidDosName(host)) {
        EXPECT_EQ(dos, whole[host]) << host;
        EXPECT_EQ(dos, AliasOf(host)) << host;
      }
    }
  }
}

TEST(DosNames, NamesThatClashOnceUpperCasedKeepTheUpperCaseOneAndAliasTheOthers) {
  auto shown = Shown({"readme.txt", "README.TXT", "ReadMe.txt"});
  EXPECT_EQ(shown["README.TXT"], "README.TXT");
  EXPECT_EQ(shown["ReadMe.txt"], AliasOf("ReadMe.txt"));
  EXPECT_EQ(shown["readme.txt"], AliasOf("readme.txt"));
  // With no name in upper case, none keeps the plain name.
  shown = Shown({"readme.txt", "ReadMe.txt"});
  EXPECT_EQ(shown["ReadMe.txt"], AliasOf("ReadMe.txt"));
  EXPECT_EQ(shown["readme.txt"], AliasOf("readme.txt"));
  EXPECT_EQ(Shown({"readme.txt"})["readme.txt"], "README.TXT");
}

// An alias that is a real name, or that another name's alias took, moves the later
// name in byte order on to the next value of its sequence.
TEST(DosNames, AnAliasTakenAlreadyMovesTheLaterNameOn) {
  // Using the alias itself as a real file name forces the collision without depending on two
  // hashes being equal.
  const std::string alias = AliasOf("long name.txt");
  auto shown = Shown({"long name.txt", alias});
  EXPECT_EQ(shown[alias], alias);
  EXPECT_NE(shown["long name.txt"], alias);
  EXPECT_EQ(shown["long name.txt"].substr(0, 3), "LO~");
  // The real name keeps its place even when it is listed after the long one.
  EXPECT_EQ(shown, Shown({alias, "long name.txt"}));
}

TEST(DosNames, TheSameFolderShowsTheSameAliasesWhateverTheReadingOrder) {
  std::vector<std::string> hosts = {"b long.txt", "a long.txt", "A LONG.TXT", "c", "C"};
  auto first = Shown(hosts);
  std::reverse(hosts.begin(), hosts.end());
  EXPECT_EQ(Shown(hosts), first);
  std::vector<std::string> dos;
  for (auto& [host, name] : first) dos.push_back(name);
  std::sort(dos.begin(), dos.end());
  // Once sorted, equal names would be neighbours, so finding no such pair shows that no two files
  // share a DOS name.
  EXPECT_EQ(std::adjacent_find(dos.begin(), dos.end()), dos.end());
}

TEST(DosNames, ValidDosNames) {
  for (const char* name : {"A", "README", "AUTOEXEC.BAT", "F0000001.CVN", "A.B", "~$X.Y"}) {
    EXPECT_TRUE(IsValidDosName(name)) << name;
  }
  // Nine characters before the dot or four after it are one too many. The entries . and .. are
  // refused here, although the pattern *.* matches them below.
  for (const char* name : {"", ".", "..", ".A", "A.", "ABCDEFGHI", "A.BCDE", "A.B.C", "A B", "A*",
                           "A?", "A\\B", "A:B", "\xE9"}) {
    EXPECT_FALSE(IsValidDosName(name)) << name;
  }
}

TEST(FcbMatch, PatternsMatchAsDosMatchesThem) {
  // Name and extension are matched as separate fields padded with blanks. A ? also accepts a
  // blank, so A?.TXT matches A.TXT, while a lone * leaves the extension blank and misses A.TXT.
  // Whatever follows a * within its field is ignored, which is why R*ME matches RAT.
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
  // Lower case is raised while the fields are filled, and the blanks that pad them do not come
  // back in the name.
  EXPECT_EQ(FcbName(FcbFields("readme")), "README");
  EXPECT_EQ(FcbName(FcbFields("a.txt")), "A.TXT");
  EXPECT_EQ(FcbName(FcbFields("LONGFILENAME.TEXT")), "LONGFILE.TEX");  // as DOS truncates
  EXPECT_EQ(FcbName(FcbFields("ABCDEFGH.XYZ")), "ABCDEFGH.XYZ");       // both fields full
  EXPECT_EQ(FcbName(FcbFields("a.b")), "A.B");
  EXPECT_EQ(FcbName(FcbFields("name.")), "NAME");  // an empty extension has no dot
  EXPECT_EQ(FcbName(FcbFields(".txt")), ".TXT");   // nor is a blank name dropped
}

TEST(HasWildcards, EitherWildcardAnywhereInTheName) {
  struct Case {
    const char* name;
    bool wild;
  };
  // A lone backslash and a name with two dots are no valid DOS names, yet neither counts as a
  // wildcard.
  const Case cases[] = {{"", false},
                        {"A.TXT", false},
                        {"*", true},
                        {"?", true},
                        {"*.*", true},
                        {"A?.TXT", true},
                        {"LONGNAME.TX*", true},
                        {"A.B.C", false},
                        {"\\", false},
                        {"F0000001.CVN", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasWildcards(c.name), c.wild);
  }
}

}  // namespace
}  // namespace corvane

/*
 * Checks how script text becomes a list of ScriptCommand values: key names, the order and fields
 * of the commands, local times, limits, and the wording of errors. ParseScript works on the whole
 * text and reports a bad line by throwing ScriptError, so these tests need neither a host nor a
 * screen. One source line may give several commands, which is why positions in the list differ
 * from line numbers.
 */
#include "host/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/input.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using Kind = ScriptCommand::Kind;

// An empty key in the table means the name is unknown. Names are case-sensitive, so "enter" fails,
// but the letter after Alt+ may be in either case. The two UTF-8 bytes of é become the single code
// page 437 byte 0x82.
TEST(Script, KeyNames) {
  struct Case {
    const char* name;
    std::string key;
  } cases[] = {
      {"Enter", kEnter},
      {"Esc", kEsc},
      {"Tab", kTab},
      {"Backspace", kBackspace},
      {"Space", " "},
      {"F1", kF1},
      {"F10", ExtendedKey(68)},
      {"Up", kUp},
      {"Down", kDown},
      {"Left", kLeft},
      {"Right", kRight},
      {"Home", kHome},
      {"End", kEnd},
      {"PgUp", kPgUp},
      {"PgDn", kPgDn},
      {"Del", kDel},
      {"Alt+Q", AltKey('Q')},
      {"Alt+b", AltKey('B')},
      {"a", "a"},
      {"F", "F"},
      {"\\", "\\"},
      {"\xC3\xA9", "\x82"},
      {"F11", ""},
      {"Alt+1", ""},
      {"enter", ""},
      {"ab", ""},
      {"\x01", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyByName(c.name), c.key) << c.name;
}

TEST(Script, CommandsInOrder) {
  std::vector<ScriptCommand> s = ParseScript(
      "# a comment\n"
      "\n"
      "  key Enter\r\n"
      "type a b \n"
      "click 10 20\n"
      "press right\n"
      "release\n"
      "busy key Esc\n"
      "wait 1.5\n"
      "disk a next\n"
      "disk B 3\n"
      "disk A eject\n"
      "shot out dir/a.png\n"
      "busy text t.txt\n"
      "status s.txt\n");
  // The 18 commands come from 13 lines: `type a b ` gives four keys at 1 to 4, and `click` gives
  // move, press and release at 5 to 7.
  std::vector<Kind> kinds;
  for (const ScriptCommand& c : s) kinds.push_back(c.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Key, Kind::Key, Kind::Key, Kind::Key, Kind::Key,
                                      Kind::Move, Kind::Press, Kind::Release, Kind::Press,
                                      Kind::Release, Kind::Key, Kind::Wait, Kind::Disk, Kind::Disk,
                                      Kind::Disk, Kind::Shot, Kind::Text, Kind::Status}));
  EXPECT_EQ(s[0].line, 3);
  EXPECT_EQ(s[0].source, "key Enter");
  // `type` keeps every character after one blank, trailing blanks too.
  EXPECT_EQ(s[1].key + s[2].key + s[3].key + s[4].key, "a b ");
  EXPECT_EQ(s[5].x, 10);
  EXPECT_EQ(s[5].y, 20);
  // The press made by `click` is the left button; the one at 8 comes from `press right`.
  EXPECT_FALSE(s[6].right);
  EXPECT_TRUE(s[8].right);
  EXPECT_TRUE(s[10].busy);
  EXPECT_EQ(s[10].key, kEsc);
  EXPECT_FALSE(s[9].busy);
  EXPECT_DOUBLE_EQ(s[11].seconds, 1.5);
  EXPECT_EQ(s[12].drive, 'A');
  EXPECT_EQ(s[12].disk, kNextDisk);
  EXPECT_EQ(s[13].disk, 3);
  EXPECT_EQ(s[14].disk, kEjectDisk);
  // A file name runs to the end of the line, so it may hold blanks.
  EXPECT_EQ(s[15].file, "out dir/a.png");
  EXPECT_TRUE(s[16].busy);
}

TEST(Script, ClockIsLocalTime) {
  std::vector<ScriptCommand> s = ParseScript("clock 1997-03-04 05:06:07\n");
  ASSERT_EQ(s.size(), 1u);
  // Converting back with localtime_r cancels the time zone, so the test holds wherever it runs.
  // tm_year counts from 1900 and tm_mon from 0, hence 97 and 2 for March 1997.
  std::time_t t = static_cast<std::time_t>(s[0].seconds);
  std::tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(local.tm_year, 97);
  EXPECT_EQ(local.tm_mon, 2);
  EXPECT_EQ(local.tm_mday, 4);
  EXPECT_EQ(local.tm_hour, 5);
  EXPECT_EQ(local.tm_min, 6);
  EXPECT_EQ(local.tm_sec, 7);
}

TEST(Script, BadLinesAreNamed) {
  // Several entries sit just past a limit: 640 and 480 are the first positions off the screen,
  // 86400.5 is over a day, and disks are numbered from 1.
  const char* bad[] = {
      "jump",
      "key",
      "key Enter Esc",
      "key F13",
      "move 10",
      "move 640 0",
      "move 0 480",
      "move -1 0",
      "click a b",
      "press middle",
      "release all",
      "wait",
      "wait -1",
      "wait soon",
      "wait 1e308",
      "wait 86400.5",
      "clock 1997-02-30 00:00:00",
      "clock 12:00:00",
      "clock 1997-01-01 24:00:00",
      "disk A",
      "disk 1 1",
      "disk A 0",
      "disk A later",
      "shot",
      "text  ",
      "busy",
      "busy busy key Esc",
  };
  for (const char* line : bad) {
    try {
      // The bad line comes third, after a good one and an empty one, so the reported number is
      // right only if empty lines are counted.
      ParseScript(std::string("key Esc\n\n") + line + "\n");
      ADD_FAILURE() << "accepted: " << line;
    } catch (const ScriptError& e) {
      EXPECT_THAT(e.what(), HasSubstr("script line 3 (")) << line;
    }
  }
}

TEST(Script, AWaitOfUpToADayIsAccepted) {
  std::vector<ScriptCommand> s = ParseScript("wait 86400\nwait 0.25\n");
  ASSERT_EQ(s.size(), 2u);
  // The limit itself is allowed. Both values are exact in binary, so plain equality is enough.
  EXPECT_EQ(s[0].seconds, 86400);
  EXPECT_EQ(s[1].seconds, 0.25);
}

TEST(Script, ABadLineIsShownByItsFirstEightyCharactersWithControlBytesEscaped) {
  // Exactly 80 characters are shown whole; one more brings the dots. In the long case "hop " takes
  // 4 of the 80, which leaves 76. An escaped control byte is spelled out as \x and two hex digits,
  // so it cannot act on a terminal.
  struct Case {
    std::string line;
    std::string shown;
  } cases[] = {
      {"hop", "(hop)"},
      {"hop\x01\x1b[2J\x7f", "(hop\\x01\\x1b[2J\\x7f)"},
      {std::string(80, 'x'), "(" + std::string(80, 'x') + ")"},
      {"hop " + std::string(200000, 'x'), "(hop " + std::string(76, 'x') + "...)"},
      // Characters, not bytes: 80 of "é" are 160 bytes.
      {"é" + std::string(100, 'x'), "(é" + std::string(79, 'x') + "...)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.substr(0, 20));
    try {
      ParseScript(c.line + "\n");
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& e) {
      std::string what = e.what();
      EXPECT_THAT(what, HasSubstr("script line 1 " + c.shown + ": "));
      // Even the line of 200004 characters must give a short message.
      EXPECT_LT(what.size(), 200u);
    }
  }
}

}  // namespace
}  // namespace corvane

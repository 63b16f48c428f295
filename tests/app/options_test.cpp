/*
 * Checks how command line arguments become a HostOptions, and that a bad one raises an OptionError
 * whose message names the fault. Most tests call ParseOptions directly, on arguments in which $DIR
 * stands for a temporary folder. The last one runs the whole program, to see the error turn into
 * an exit status and a single line of text.
 */
#include "app/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/headless.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using testing::TempFolder;

// The vector is taken by value, so the edits stay out of the caller's table. Only the first $DIR
// in an argument is replaced: "A=$DIR,720" with /tmp/x becomes "A=/tmp/x,720".
std::vector<std::string> Args(const std::string& dir, std::vector<std::string> args) {
  for (std::string& a : args)
    if (std::size_t at = a.find("$DIR"); at != std::string::npos) a.replace(at, 4, dir);
  return args;
}

TEST(Options, DefaultsWithoutArguments) {
  HostOptions o = ParseOptions({});
  EXPECT_TRUE(o.drives.empty());
  EXPECT_EQ(o.printer, "|lp -o raw");
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.scale, 0);
  EXPECT_EQ(o.memoryKB, 65536);
  EXPECT_FALSE(o.noMouse);
}

TEST(Options, DrivesAndFloppies) {
  TempFolder dir;
  std::string d = dir.path().string();
  // A value may follow its option as the next argument or after an equals sign; in
  // "--drive=D=$DIR,ro" the first equals sign ends the option name. Drive letters come out in
  // upper case, and settings after the comma can be combined.
  HostOptions o = ParseOptions(Args(d, {"--drive", "c=$DIR", "--drive=D=$DIR,ro", "--floppy",
                                        "A=$DIR", "--floppy", "b=$DIR,720,ro"}));
  ASSERT_EQ(o.drives.size(), 4u);
  EXPECT_EQ(o.drives[0].letter, 'C');
  EXPECT_EQ(o.drives[0].hostDir, d);
  EXPECT_FALSE(o.drives[0].readOnly);
  EXPECT_FALSE(o.drives[0].floppy);
  EXPECT_TRUE(o.drives[1].readOnly);
  EXPECT_TRUE(o.drives[2].floppy);
  // No size was given for A:, so this is the default for a floppy drive.
  EXPECT_EQ(o.drives[2].sizeKB, 1440);
  EXPECT_EQ(o.drives[3].letter, 'B');
  EXPECT_EQ(o.drives[3].sizeKB, 720);
  EXPECT_TRUE(o.drives[3].readOnly);
}

TEST(Options, ImageDisksAndOneImageOrDevice) {
  TempFolder dir;
  std::string d = dir.path().string();
  // A few bytes of text suffice, because parsing accepts the file without looking for a valid disk
  // image in it.
  std::ofstream(dir / "disk.img") << "an image";
  HostOptions o = ParseOptions(Args(d, {"--floppy", "A=$DIR,720,img", "--floppy", "B=$DIR/disk.img",
                                        "--floppy", "E=$DIR/disk.img,ro"}));
  ASSERT_EQ(o.drives.size(), 3u);
  // The path of A: is a folder, and the img setting alone makes it a folder of images. For B: and
  // E: the path itself is a file, which selects DiskKind::File with no setting.
  EXPECT_EQ(o.drives[0].disks, DiskKind::Images);
  EXPECT_EQ(o.drives[0].sizeKB, 720);
  EXPECT_EQ(o.drives[1].disks, DiskKind::File);
  EXPECT_EQ(o.drives[1].hostDir, d + "/disk.img");
  EXPECT_FALSE(o.drives[1].readOnly);
  EXPECT_EQ(o.drives[2].disks, DiskKind::File);
  EXPECT_TRUE(o.drives[2].readOnly);
  EXPECT_EQ(ParseOptions(Args(d, {"--floppy", "A=$DIR"})).drives[0].disks, DiskKind::Folders);
}

TEST(Options, OtherSettings) {
  // The "-" after --headless is taken as its value and not as another option. Neither --help nor
  // --version cuts parsing short: they only set their flags.
  HostOptions o = ParseOptions({"--printer", "out.prn", "--headless", "-", "--scale", "3",
                                "--memory=512", "--no-mouse", "--help", "--version"});
  EXPECT_EQ(o.printer, "out.prn");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "-");
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.memoryKB, 512);
  EXPECT_TRUE(o.noMouse);
  EXPECT_TRUE(o.help);
  EXPECT_TRUE(o.version);
}

TEST(Options, FaultsAreNamed) {
  TempFolder dir;
  std::ofstream(dir / "file.img") << "x";
  // The target is never created. The link therefore exists but leads nowhere, which must be
  // reported differently from a path that is missing.
  std::filesystem::create_symlink(dir / "gone", dir / "broken");
  // Some rows differ only in a detail that matters: the same size given twice is refused just like
  // two different sizes, and "C" and "c" count as one drive even across --drive and --floppy. A
  // size is refused for an image file, because the file's boot sector supplies it.
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"--drive"}, "--drive needs a value"},
      {{"--drive", "CC=$DIR"}, "not of the form L=DIR"},
      {{"--drive", "1=$DIR"}, "not of the form L=DIR"},
      {{"--drive", "C="}, "has no folder"},
      {{"--drive", "C=$DIR/missing"}, "missing of drive C: does not exist"},
      {{"--floppy", "A=$DIR/missing,720"}, "does not exist"},
      {{"--floppy", "A=$DIR,1000"}, "unknown disk size 1000"},
      {{"--floppy", "A=$DIR,360,720"}, "drive A: has two sizes, 360 and 720; give one"},
      {{"--floppy", "A=$DIR,1440,ro,1440"}, "has two sizes"},
      {{"--drive", "C=$DIR/file.img,ro"}, "is a file, not a folder"},
      {{"--drive", "C=/dev/null"}, "/dev/null of drive C: is a device, not a folder"},
      {{"--drive", "C=$DIR/broken"}, "broken of drive C: is a broken link"},
      {{"--drive", "C=$DIR,720"}, "unknown setting \"720\""},
      {{"--floppy", "A=$DIR,rw"}, "unknown setting \"rw\""},
      {{"--drive", "C=$DIR", "--floppy", "c=$DIR"}, "drive C: is given twice"},
      {{"--floppy", "A=$DIR/file.img,720"}, "has the size its boot sector gives"},
      {{"--floppy", "A=/dev/null"}, "/dev/null of drive A: is a device, not a folder"},
      {{"--drive", "C=$DIR,img"}, "unknown setting \"img\""},
      {{"--scale", "0"}, "--scale: \"0\" is not a number from 1"},
      {{"--scale", "two"}, "--scale: \"two\""},
      {{"--memory", "-5"}, "--memory"},
      {{"--no-mouse=yes"}, "--no-mouse takes no value"},
      {{"--printer", ""}, "--printer needs"},
      {{"--headless", ""}, "--headless needs"},
  };
  for (Case& c : cases) {
    try {
      // This call has to throw, so reaching the next line means that a bad argument was accepted.
      // An exception of another type is not caught here and fails the test.
      ParseOptions(Args(dir.path().string(), c.args));
      ADD_FAILURE() << "accepted: " << c.args[0];
    } catch (const OptionError& e) {
      // Only a part of the message is compared, since the temporary folder's path in it varies.
      EXPECT_THAT(e.what(), HasSubstr(c.named)) << c.args[0];
    }
  }
}

// An argument quoted in a message shows its control characters as codes, so the
// message stays one line.
TEST(Options, AFaultNamedWithControlCharactersStaysOneLine) {
  // The doubled backslashes expect the visible text of a code: a line feed in the argument must
  // come out as the four characters \x0A.
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--\nemory=640"}, "unknown option --\\x0Aemory"},
      {{"stray\r\x1b[2J"}, "unexpected argument \"stray\\x0D\\x1B[2J\""},
      {{"--scale", "2\n"}, "--scale: \"2\\x0A\""},
      {{"--drive", "C=.,r\to"}, "unknown setting \"r\\x09o\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    try {
      ParseOptions(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const OptionError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.named));
      // The first check would still pass if a raw control character stood elsewhere in the
      // message; this one rules that out for the four characters used above.
      EXPECT_EQ(std::string(e.what()).find_first_of("\n\r\x1b\t"), std::string::npos);
    }
  }
}

TEST(Options, DataHomeFollowsXdg) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The text is copied before setenv can invalidate the pointer. Afterwards the pointer serves
  // only to tell whether the variable was set, so that an unset one is unset again.
  std::string keep = saved ? saved : "";
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(DataHome(), "/srv/data");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_THAT(DataHome(), ::testing::EndsWith("/.local/share"));
  if (saved)
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST(Options, BadOptionEndsWithStatusTwoAndOneLine) {
  TempFolder dir;
  testing::HeadlessRun run = testing::RunHeadless(dir, "key Esc\n", {"--floppy", "A=$DIR,100"});
  EXPECT_EQ(run.status, 2);
  // The whole output is compared, so a second line or a missing program name would fail.
  EXPECT_EQ(run.message,
            "corvane: --floppy: unknown disk size 100 (known sizes: 360, 720, 1200, "
            "1440, 2880)\n");
}

}  // namespace
}  // namespace corvane

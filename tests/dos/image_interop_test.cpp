// Images and the packaged FAT tools: what mformat, mkfs.fat and mcopy make, the program
// reads byte for byte with the stored times; what the program writes, fsck.fat finds
// clean and mtools reads.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "dos/image_fixture.h"
#include "support/local_time.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::FsckFindings;
using testing::ImageTest;
using testing::MdirNames;
using testing::Quoted;
using testing::Shell;

// Both helpers look at results from outside the code that made them: TimeOf asks the host for a
// file's time, and Found collects what the DOS search services report.
class ImageInteropTest : public ImageTest {
 protected:
  std::time_t TimeOf(const std::string& relative) const {
    struct stat st {};
    ::stat(Host(relative).c_str(), &st);
    return st.st_mtime;
  }
  // The DOS names a search of the pattern finds, with their attributes.
  std::map<std::string, int> Found(const std::string& pattern, int mask) {
    // FindNext takes no argument and goes on with the search FindFirst began, so the loop runs a
    // search to its end before another may start. Any code but 0 ends it, so an error looks like
    // the end of the matches.
    std::map<std::string, int> found;
    for (int code = FindFirst(pattern, mask); code == 0; code = FindNext()) {
      found[FoundName()] = FoundAttribute();
    }
    return found;
  }
};

// The tools make and fill each image, and the program only reads it. Each file is checked by
// bytes, by the time its copy gets on the host and by FileDate.
TEST_F(ImageInteropTest, DisksMadeByTheToolsReadBackByteForByteWithTheirTimes) {
  struct Case {
    const char* maker;
    int sizeKB;
  } cases[] = {{"mformat", 360},   {"mformat", 720},  {"mformat", 1200}, {"mformat", 1440},
               {"mformat", 2880},  {"mkfs.fat", 360}, {"mkfs.fat", 720}, {"mkfs.fat", 1200},
               {"mkfs.fat", 1440}, {"mkfs.fat", 2880}};
  // Times on even seconds, as FAT holds them.
  const std::time_t t1 = testing::LocalTime(1994, 6, 1, 9, 30),
                    t2 = testing::LocalTime(2003, 2, 28, 23, 58);
  MakeFileWith("src/PLAIN.TXT", "plain\r\n");
  // 70000 is 136 sectors of 512 bytes and 368 bytes more, so the exact length must come from the
  // directory entry and not from the chain.
  MakeFile("src/SIZED.BIN", 70000, 'z');
  MakeFileWith("src/a long name.text", "long\r\n");
  MakeFileWith("src/LOCKED.DAT", "read only");
  MakeFile("src/INNER.TXT", 1025, 'i');
  // The stamps must be set before the copying below, since mcopy -m carries the host files' times
  // into the image. One time is in June and one in February, so a zone with summer time has both
  // its offsets tried.
  for (const char* f : {"src/PLAIN.TXT", "src/SIZED.BIN", "src/a long name.text"}) Stamp(f, t1);
  for (const char* f : {"src/LOCKED.DAT", "src/INNER.TXT"}) Stamp(f, t2);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.maker) + " " + std::to_string(c.sizeKB));
    std::string image = Host("made.img");
    // The cases share one image name, and mkfs.fat -C makes a new file and refuses one that
    // exists.
    fs::remove(image);
    if (std::string(c.maker) == "mformat") {
      ASSERT_TRUE(testing::MformatBlank(image, c.sizeKB));
    } else {
      ASSERT_EQ(Shell("mkfs.fat -C " + Quoted(image) + " " + std::to_string(c.sizeKB)).status, 0);
    }
    std::string src = Host("src");
    std::string in = "-i " + Quoted(image);
    ASSERT_EQ(Shell("mmd " + in + " ::/SUB && mmd " + in + " ::/SUB/DEEP").status, 0);
    // mattrib comes after the copy because it needs the entry to be there. The && chain makes one
    // status stand for all the steps.
    ASSERT_EQ(Shell("cd " + Quoted(src) + " && mcopy -m " + in +
                    " PLAIN.TXT SIZED.BIN 'a long name.text' LOCKED.DAT ::/ && mcopy -m " + in +
                    " INNER.TXT ::/SUB/DEEP/ && mattrib " + in + " +r ::/LOCKED.DAT")
                  .status,
              0);
    MountFile("made.img");
    std::map<std::string, int> root = Found("A:\\*.*", 16);
    // SUB and the four files copied to the root. A root directory has no "." or ".." entries,
    // unlike SUB below.
    ASSERT_EQ(root.size(), 5u);
    EXPECT_EQ(root["SUB"] & kAttrDirectory, kAttrDirectory);
    EXPECT_EQ(root["LOCKED.DAT"] & kAttrReadOnly, kAttrReadOnly);
    EXPECT_EQ(root["PLAIN.TXT"] & kAttrReadOnly, 0);
    std::string alias;
    for (const auto& [name, attribute] : root) {
      // The short name is made by mtools: spaces dropped, upper case, six letters and a numeric
      // tail. Only the ALONGN prefix is relied on, and the name found is used for the copy below.
      if (name.rfind("ALONGN", 0) == 0) alias = name;
    }
    ASSERT_FALSE(alias.empty()) << "the long name's short entry";
    EXPECT_EQ(Found("A:\\SUB\\*.*", 16).size(), 3u);  // ".", "..", DEEP
    std::map<std::string, std::string> copies = {{"PLAIN.TXT", "src/PLAIN.TXT"},
                                                 {"SIZED.BIN", "src/SIZED.BIN"},
                                                 {alias, "src/a long name.text"},
                                                 {"LOCKED.DAT", "src/LOCKED.DAT"},
                                                 {"SUB\\DEEP\\INNER.TXT", "src/INNER.TXT"}};
    // Copies of the case before are removed, so that an old file cannot pass for a new one.
    fs::remove_all(Host("c/OUT"));
    MkDir("C:\\OUT");
    int n = 0;
    for (const auto& [name, original] : copies) {
      SCOPED_TRACE(name);
      // Copies are numbered because a key may hold a path, such as SUB\DEEP\INNER.TXT. The next
      // line uses the n raised here.
      std::string copy = "c/OUT/F" + std::to_string(++n);
      ASSERT_EQ(CopyFile("A:\\" + name, "C:\\OUT\\F" + std::to_string(n)), 0);
      EXPECT_EQ(Contents(copy), Contents(original));
      // Equality to the second holds only because both stamps are on even seconds.
      EXPECT_EQ(TimeOf(copy), TimeOf(original));
      int month = 0, day = 0, year = 0;
      FileDate("A:\\" + name, month, day, year);
      std::tm local{};
      std::time_t when = TimeOf(original);
      // FAT stores local time with no zone, so the expected date is worked out in local time too.
      // For June 1994 tm_mon is 5 and tm_year is 94, giving 6 and 1994.
      localtime_r(&when, &local);
      EXPECT_EQ(month, local.tm_mon + 1);
      EXPECT_EQ(day, local.tm_mday);
      EXPECT_EQ(year, local.tm_year + 1900);
    }
    TextFile text("A:\\PLAIN.TXT", OpenMode::Input);
    EXPECT_EQ(text.ReadLine(), "plain");
    EXPECT_TRUE(text.Eof());
  }
}

TEST_F(ImageInteropTest, WhatTheProgramWritesTheToolsFindCleanAndRead) {
  for (int sizeKB : {360, 1440}) {
    SCOPED_TRACE(sizeKB);
    fs::remove_all(Host("a"));
    MakeFolder("a");
    MountImages(sizeKB);
    std::map<std::string, std::string> expected;  // image path -> bytes
    int n = 0;
    // The sizes lie at and on both sides of sector edges, and 0 needs no cluster at all. They
    // become F1 (0 bytes) to F9 (100000), and the steps below pick files by these sizes.
    for (std::size_t size : {0, 1, 511, 512, 513, 1024, 1025, 5000, 100000}) {
      std::string name = "F" + std::to_string(++n) + ".BIN";
      std::string bytes(size, '\0');
      // Adding n shifts the pattern from file to file: byte 0 is 2 in F2 and 3 in F3, so bytes
      // taken from another file at the same offset show up.
      for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + n);
      MakeFileWith("c/" + name, bytes);
      ASSERT_EQ(CopyFile("C:\\" + name, "A:\\" + name), 0);
      expected["::/" + name] = bytes;
    }
    MkDir("A:\\DIR");
    MkDir("A:\\DIR\\SUB");
    {
      TextFile log("A:\\DIR\\SUB\\LOG.TXT", OpenMode::Output);
      for (int i = 0; i < 100; ++i) log.WriteLine("line " + std::to_string(i));
      log.Close();
    }
    // The log is 890 bytes by now (10 lines of 8 and 90 of 9), so the append starts inside a
    // sector and must keep what is before it there.
    TextFile more("A:\\DIR\\SUB\\LOG.TXT", OpenMode::Append);
    more.WriteLine("appended");
    more.Close();
    std::string log;
    for (int i = 0; i < 100; ++i) log += "line " + std::to_string(i) + "\r\n";
    expected["::/DIR/SUB/LOG.TXT"] = log + "appended\r\n";
    // Copies within the image and across its directories, renames, deletions.
    ASSERT_EQ(CopyFile("A:\\F8.BIN", "A:\\DIR\\COPY.BIN"), 0);
    // From here `expected` is changed along with each operation on the disk; a step added without
    // its change here fails the comparison at the end.
    expected["::/DIR/COPY.BIN"] = expected["::/F8.BIN"];
    Name("A:\\F2.BIN", "A:\\RENAMED.BIN");
    expected["::/RENAMED.BIN"] = expected["::/F2.BIN"];
    expected.erase("::/F2.BIN");
    Name("A:\\F3.BIN", "A:\\DIR\\MOVED.BIN");
    expected["::/DIR/MOVED.BIN"] = expected["::/F3.BIN"];
    expected.erase("::/F3.BIN");
    // F4 has 512 bytes and F5 had 513, so a size left over from the replaced file would show.
    Name("A:\\F4.BIN", "A:\\F5.BIN");  // replaces F5
    expected["::/F5.BIN"] = expected["::/F4.BIN"];
    expected.erase("::/F4.BIN");
    Kill("A:\\F6.BIN");
    expected.erase("::/F6.BIN");
    TextFile replaced("A:\\F7.BIN", OpenMode::Replace);
    replaced.WriteLine("new");
    replaced.Close();
    expected["::/F7.BIN"] = "new\r\n";
    // F1 is empty until now, so the replacement goes from no clusters to 100000 bytes.
    ASSERT_EQ(SafeCopyFile("C:\\F9.BIN", "A:\\F1.BIN"), 0);
    EXPECT_EQ(CopyFile("A:\\F5.BIN", "A:\\F5.BIN"), -1);  // never onto its own source
    // Both refusals must also leave F5 as it was; its 512 bytes are compared below.
    EXPECT_EQ(SafeCopyFile("A:\\F5.BIN", "A:\\F5.BIN"), -1);
    expected["::/F1.BIN"] = expected["::/F9.BIN"];
    EjectDisk('A');

    EXPECT_EQ(FsckFindings(Image()), std::vector<std::string>{});
    std::vector<std::string> root;
    for (const auto& [path, bytes] : expected) {
      // Paths start with "::/", so a search from position 3 finds a slash only in those below the
      // root. "::/DIR/COPY.BIN" has one at 6 and is left out.
      if (path.find('/', 3) == std::string::npos) root.push_back(path.substr(3));
      EXPECT_EQ(testing::McopyOut(Image(), path), bytes) << path;
    }
    // `expected` holds files only, so the directory is added by hand.
    root.push_back("DIR");
    std::vector<std::string> listed = MdirNames(Image());
    std::sort(root.begin(), root.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, root);
    EXPECT_EQ(MdirNames(Image(), "::/DIR/SUB"), std::vector<std::string>{"LOG.TXT"});
  }
}

TEST_F(ImageInteropTest, CopiesKeepTheirTimesToTwoSecondsEachWay) {
  MountImages();
  MakeFileWith("c/ODD.TXT", "odd");
  std::time_t odd = testing::LocalTime(2001, 7, 4, 10, 15) + 37;  // an odd second
  Stamp("c/ODD.TXT", odd);
  ASSERT_EQ(CopyFile("C:\\ODD.TXT", "A:\\ODD.TXT"), 0);
  ASSERT_EQ(CopyFile("A:\\ODD.TXT", "C:\\BACK.TXT"), 0);
  // FAT counts seconds in twos: 37 is stored as 18 and comes back as 36.
  EXPECT_EQ(TimeOf("c/BACK.TXT"), odd - 1);  // rounded down to an even second
  ASSERT_EQ(CopyFile("A:\\ODD.TXT", "A:\\TWICE.TXT"), 0);
  ASSERT_EQ(CopyFile("A:\\TWICE.TXT", "C:\\TWICE.TXT"), 0);
  // The second copy loses nothing more, since 36 seconds are stored exactly.
  EXPECT_EQ(TimeOf("c/TWICE.TXT"), odd - 1);
  EXPECT_EQ(Contents("c/TWICE.TXT"), "odd");
  // mdir reads the entry by itself, so an error that the program made alike in writing and reading
  // would still show here.
  std::string listing = Shell("mdir -i " + Quoted(Image()) + " ::/ODD.TXT").output;
  EXPECT_NE(listing.find("2001-07-04  10:15"), std::string::npos) << listing;
}

TEST_F(ImageInteropTest, LongNamesArePassedOverAndGoWithTheirFile) {
  std::string image = Mformat("long.img", 1440);
  MakeFileWith("src/first long name.txt", "one");
  MakeFileWith("src/second long name.txt", "two");
  MakeFileWith("src/third long name.txt", "three");
  ASSERT_EQ(Shell("cd " + Quoted(Host("src")) + " && mcopy -i " + Quoted(image) +
                  " 'first long name.txt' 'second long name.txt' 'third long name.txt' ::/")
                .status,
            0);
  MountFile("long.img");
  std::vector<std::string> names;
  // The names are gathered before anything is changed, so that no search is under way while
  // entries are removed or moved.
  for (int code = FindFirst("A:\\*.*", 0); code == 0; code = FindNext())
    names.push_back(FoundName());
  ASSERT_EQ(names.size(), 3u);  // the short names only
  for (const std::string& name : names) EXPECT_EQ(name.find(' '), std::string::npos) << name;
  Kill("A:\\" + names[0]);
  // names[1] is taken to be the second file copied, which the "two" read back below confirms; the
  // search must give entries in directory order.
  Name("A:\\" + names[1], "A:\\RENAMED.TXT");
  MkDir("A:\\SUB");
  Name("A:\\" + names[2], "A:\\SUB\\MOVED.TXT");
  EjectDisk('A');
  // Long-name entries left behind without their short entry would be findings here.
  EXPECT_EQ(FsckFindings(image), std::vector<std::string>{});
  // The bare recursive listing prints a long name where one exists, and all three source names
  // contain "long name".
  std::string bare = Shell("mdir -/ -b -i " + Quoted(image) + " ::/").output;
  EXPECT_EQ(bare.find("long name"), std::string::npos) << bare;
  EXPECT_EQ(testing::McopyOut(image, "::/RENAMED.TXT"), "two");
  EXPECT_EQ(testing::McopyOut(image, "::/SUB/MOVED.TXT"), "three");
}

TEST_F(ImageInteropTest, SearchesSeeTheEntriesAttributesAsDosDoes) {
  std::string image = Mformat("attr.img", 720);
  MakeFileWith("src/H.TXT", "h");
  MakeFileWith("src/S.TXT", "s");
  MakeFileWith("src/N.TXT", "n");
  std::string in = "-i " + Quoted(image);
  ASSERT_EQ(
      Shell("cd " + Quoted(Host("src")) + " && mcopy " + in + " H.TXT S.TXT N.TXT ::/ && mattrib " +
            in + " +h ::/H.TXT && mattrib " + in + " +s ::/S.TXT && mlabel " + in + " ::DISKLABEL")
          .status,
      0);
  MountFile("attr.img");
  // H.TXT and S.TXT were copied in first, so getting N.TXT means that the hidden and system files
  // were passed over.
  EXPECT_EQ(FindFile("A:\\*.*"), "N.TXT");
  EXPECT_EQ(FindFile(""), "");
  // The mask adds hidden and system files to the plain ones rather than choosing them alone, so
  // N.TXT is counted too.
  std::map<std::string, int> all = Found("A:\\*.*", kAttrHidden | kAttrSystem | kAttrDirectory);
  EXPECT_EQ(all.size(), 3u);  // never the volume label
  EXPECT_EQ(all["H.TXT"] & kAttrHidden, kAttrHidden);
  EXPECT_EQ(all["S.TXT"] & kAttrSystem, kAttrSystem);
  EXPECT_EQ(FileExists("A:\\H.TXT"), -1);  // a hidden file opens
  // Kill does not match a hidden file, so it reports file not found for a name that FileExists has
  // just accepted.
  EXPECT_EQ(testing::StatementCode([] { Kill("A:\\H.TXT"); }), kErrFileNotFound);
}

}  // namespace
}  // namespace corvane

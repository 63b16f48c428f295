// A FAT12 image (boot sector, FAT, directories): walked by the image reader in memory,
// then put in a floppy drive as an image file and given the DOS services, on every
// name it shows and with changes written to it. A damaged image gives DOS failures or
// critical errors only: no crash, no hang, and no write outside the image (its file
// keeps its size) or outside the tree.
#include <filesystem>
#include <functional>

#include "dos/fat_walk.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"

namespace corvane::fuzz {

namespace {

constexpr int kMostEntries = 24;
constexpr int kDeepest = 3;

// Tries a service: a failure is the disk's answer.
void Try(const std::function<void()>& use) {
  try {
    use();
  } catch (const DosFailure&) {
  }
}

// The names of a directory of A: ("A:\SUB\"), as its search shows them.
std::vector<std::pair<std::string, bool>> Names(const std::string& dir) {
  std::vector<std::pair<std::string, bool>> names;
  Try([&] {
    for (int code = FindFirst(dir + "*.*", kAttrDirectory | kAttrHidden | kAttrSystem);
         code == 0 && names.size() < kMostEntries; code = FindNext()) {
      std::string name = FoundName();
      FoundAttribute();
      if (name != "." && name != "..") names.emplace_back(name, FoundIsDirectory());
    }
  });
  return names;
}

// Every file read, copied out and tested; every directory entered.
void ReadAll(const std::string& dir, int depth) {
  for (const auto& [name, isDir] : Names(dir)) {
    const std::string path = dir + name;
    if (isDir) {
      Try([&] { DirExists(path); });
      if (depth < kDeepest) ReadAll(path + "\\", depth + 1);
      continue;
    }
    Try([&] { FileExists(path); });
    Try([&] {
      int month = 0, day = 0, year = 0;
      FileDate(path, month, day, year);
    });
    Try([&] { CopyFile(path, "C:\\OUT.TXT"); });
    Try([&] {
      TextFile in(path, OpenMode::Input);
      for (int i = 0; i < 64 && !in.Eof(); ++i) in.ReadLine();
    });
  }
}

// Changes: new files and a folder, a file replaced, renamed, appended to, deleted.
void Change() {
  const std::vector<std::pair<std::string, bool>> root = Names("A:\\");
  std::string file, folder = "A:\\NEWDIR";
  for (const auto& [name, isDir] : root) {
    if (!isDir && file.empty()) file = "A:\\" + name;
    if (isDir) folder = "A:\\" + name;
  }
  Try([] { CopyFile("C:\\NEW.TXT", "A:\\NEW.TXT"); });
  Try([] { MkDir("A:\\NEWDIR"); });
  Try([&] { CopyFile("C:\\SMALL.TXT", folder + "\\SMALL.TXT"); });
  if (!file.empty()) {
    Try([&] { SafeCopyFile("C:\\NEW.TXT", file); });
    Try([&] { CopyFile("C:\\SMALL.TXT", file); });
    Try([&] { Name(file, folder + "\\MOVED.TXT"); });
  }
  Try([&] {
    TextFile log(folder + "\\LOG.TXT", OpenMode::Append);
    log.WriteLine("log");
    log.Close();
  });
  std::uint16_t f = 0, t = 0, b = 0, s = 0;
  Try([&] { DiskFreeSpace("A", f, t, b, s); });
  Try([&] { Kill(folder + "\\*.*"); });
  Try([] { Kill("A:\\*.*"); });
}

}  // namespace

int FuzzFat12(const std::uint8_t* data, std::size_t size) {
  WalkImage(data, size);

  FuzzMachine machine;
  machine.Write("disk.img", Bytes(data, size));
  machine.Write("c/NEW.TXT", std::string(3000, 'n'));
  machine.Write("c/SMALL.TXT", "small\r\n");
  machine.Mount(
      {{'C', "c", false, false, 1440}, {'A', "disk.img", false, true, 1440, DiskKind::File}});
  ReadAll("A:\\", 1);
  Change();
  ReadAll("A:\\", 1);
  Try([] { EjectDisk('A'); });
  std::error_code ec;
  Require(std::filesystem::file_size(machine.Host("disk.img"), ec) == size,
          "the image file changed its size: a write outside the image");
  machine.CheckConfinement();
  return 0;
}

}  // namespace corvane::fuzz

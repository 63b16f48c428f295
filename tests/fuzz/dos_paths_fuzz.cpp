// DOS paths against a small folder tree with aliases, case clashes, odd host names,
// links and a pipe pointing out of it: whatever the paths ("..", aliases, wildcards,
// odd bytes) and the services they are given to, nothing outside the tree is reached
// (the machine watches every host path), changed or read.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dos/names.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "state.h"

namespace corvane::fuzz {

namespace {

constexpr std::size_t kMostSteps = 32;
constexpr int kMostLines = 64;

void MakeTree(const FuzzMachine& machine) {
  machine.AddHostileEntries();
  for (const char* file : {"c/AUTOEXEC.BAT",
                           "c/readme.txt",
                           "c/Long File Name.txt",
                           "c/report-final.txt",
                           "c/report-draft.txt",
                           "c/CASE.TXT",
                           "c/Case.Txt",
                           "c/case.txt",
                           "c/.hidden",
                           "c/DOS/EDIT.COM",
                           "c/sub dir/x.txt",
                           "c/A/B/C/D/F.TXT",
                           "c/caf\xc3\xa9.txt",
                           "c/a\\b",
                           "c/star*.txt",
                           "c/new\nline",
                           "c/ spaced",
                           "c/SUB/INSIDE.TXT",
                           "d/READ.ME",
                           "a/DISK01/FILELIST.CRV",
                           "a/DISK03/ON3.TXT"})
    machine.Write(file, std::string("inside ") + file + "\r\n");
  machine.Mount({{'C', "c", false, false, 1440},
                 {'A', "a", false, true, 360},
                 {'D', "d", true, false, 1440}});
}

void NoSecret(const std::string& text) {
  Require(text.find(kOutsideSecret) == std::string::npos, "a read returned a file outside");
}

bool ShownName(const std::string& name) {
  return name == "." || name == ".." || (IsValidDosName(name) && UpperAscii(name) == name);
}

void CheckFound() {
  std::string name = FoundName();
  Require(ShownName(name), "a search found a name DOS cannot show: " + name);
  std::uint16_t low = 0, high = 0;
  FoundSize(low, high);
  FoundAttribute();
}

void Search(const std::string& pattern, int mask) {
  int code = FindFirst(pattern, mask);
  for (int i = 0; code == 0 && i < kMostLines; ++i) {
    CheckFound();
    code = FindNext();
  }
}

void ReadAll(const std::string& path) {
  TextFile file(path, OpenMode::Input);
  for (int i = 0; i < kMostLines && !file.Eof(); ++i) NoSecret(file.ReadLine());
  file.Close();
}

void WriteTo(const std::string& path, OpenMode mode) {
  TextFile file(path, mode);
  file.WriteLine("fuzz");
  file.Close();
}

// One step: its first byte chooses the service, the rest is its path (two paths
// split by a tab).
void Step(const std::string& step) {
  if (step.empty()) return;
  const unsigned char op = static_cast<unsigned char>(step[0]);
  const std::vector<std::string> paths = Split(std::string_view(step).substr(1), '\t');
  const std::string& a = paths[0];
  const std::string& b = paths.size() > 1 ? paths[1] : paths[0];
  int month = 0, day = 0, year = 0;
  std::uint16_t f = 0, t = 0, bytes = 0, sectors = 0;
  switch (op % 15) {
    case 0:
      FileExists(a);
      break;
    case 1:
      DirExists(a);
      break;
    case 2:
      Search(a, op >> 4);
      break;
    case 3:
      ReadAll(a);
      break;
    case 4:
      WriteTo(a, OpenMode::Output);
      break;
    case 5:
      WriteTo(a, OpenMode::Append);
      break;
    case 6:
      MkDir(a);
      break;
    case 7:
      Kill(a);
      break;
    case 8:
      Name(a, b);
      break;
    case 9:
      CopyFile(a, b);
      break;
    case 10:
      FileDate(a, month, day, year);
      break;
    case 11:
      DiskFreeSpace(a, f, t, bytes, sectors);
      break;
    case 12:
      if (a.empty() || a[0] % 4 == 0)
        EjectDisk('A');
      else
        InsertDisk('A', a[0] % 4);
      break;
    case 13:
      SelectDrive(a);
      break;
    case 14:
      if (!FindFile(a).empty()) CheckFound();
      break;
  }
}

// No file of the tree holds the secret (links are not followed).
void NoSecretCopied(const std::filesystem::path& tree) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(tree, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
      std::ifstream in(it->path(), std::ios::binary);
      NoSecret({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
  }
}

}  // namespace

int FuzzDosPaths(const std::uint8_t* data, std::size_t size) {
  FuzzMachine machine;
  MakeTree(machine);
  std::vector<std::string> steps = Split(Bytes(data, size), '\n');
  if (steps.size() > kMostSteps) steps.resize(kMostSteps);
  for (const std::string& step : steps) {
    try {
      Step(step);
    } catch (const DosFailure&) {
      // DOS's answer to a bad path, a missing file or a disk that is not in.
    }
  }
  machine.CheckConfinement();
  NoSecretCopied(machine.Host(""));
  return 0;
}

}  // namespace corvane::fuzz

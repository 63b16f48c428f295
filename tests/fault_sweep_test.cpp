// The fault sweep: a small fixed backup (two floppies, a name clash, a subdirectory as
// destination), the same backup again over the first with three files changed (their
// copies replaced in place), and a small restore (one target that exists, one whose
// directories are missing) are run once to count their host calls, then once more for
// every call N and every error: the N-th call fails, once, with an I/O error, a full
// disk, a write-protected disk, no disk, or too many open files. After each run: the
// program ended or is waiting at a screen; the source is byte for byte as it was; every
// restore target holds its old bytes or the complete new ones; every catalogue record
// names a complete copy, or the user was shown a failure for that file.
//
// All run with A: a floppy of host folders, and again with A: a floppy of FAT12 images,
// where fsck.fat must also find every disk clean after a backup (but for clusters no
// file owns, once a fault struck) and the checks read the disks' files as mcopy takes
// them out. The counts are small enough (on folders about 320 calls for the backup, 300
// for the second one, 85 for the restore; on images 120, 80 and 50) for every call and
// every error to run in the suite, one test per error, scenario and kind of floppy.
// CORVANE_SWEEP_SEED=n has the backup's user give up at some of the boxes after the
// fault, drawn from the seed n.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <vector>

#include "backup/trust_host.h"
#include "backup/trust_world.h"
#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/host_calls.h"
#include "operations.h"
#include "state.h"
#include "support/fat_tools.h"
#include "support/local_time.h"
#include "support/temp_folder.h"
#include "ui/input.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

struct Error {
  int number;
  const char* name;
};
const Error kErrors[] = {
    {EIO, "EIO"},       {ENOSPC, "ENOSPC"}, {EROFS, "EROFS"}, {ENOMEDIUM, "ENOMEDIUM"},
    {EMFILE, "EMFILE"},
};

void WriteHost(const fs::path& file, const std::string& bytes, std::time_t time) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  const timespec times[2] = {{time, 0}, {time, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// Every file below a folder: its path relative to the folder, and its bytes and time.
std::map<std::string, std::pair<std::string, std::time_t>> Files(const fs::path& folder) {
  std::map<std::string, std::pair<std::string, std::time_t>> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_regular_file())
      files[fs::relative(it->path(), folder).string()] = {HostBytes(it->path()),
                                                          HostTime(it->path())};
  return files;
}

// What the disks of A: are.
enum class Floppies { Folders, Images };

// CORVANE_SWEEP_SEED, or nullptr.
const char* GivenSeed() {
  return std::getenv("CORVANE_SWEEP_SEED");
}
// The answering host's seed: 1, or the one given.
std::uint32_t AnswerSeed() {
  return GivenSeed() != nullptr ? static_cast<std::uint32_t>(std::strtoul(GivenSeed(), nullptr, 10))
                                : 1;
}

// The sweep's answering host: it gives the next disk when asked and goes on at every
// box. No box of the scenarios asks it for an answer that it draws, so a seed alone
// would change nothing: with CORVANE_SWEEP_SEED the backup's user gives up instead at
// about a third of the boxes with Ok and Cancel that come once the fault has struck.
class SweepHost : public AnsweringHost {
 public:
  explicit SweepHost(std::mt19937& rng) : AnsweringHost(rng) { nextDiskWhenAsked = true; }
  std::string PollKey(PollKind kind) override {
    giveUpPercent = GivenSeed() != nullptr && sys::FaultStruck() ? 30 : 0;
    return AnsweringHost::PollKey(kind);
  }
};

// The floppy drive A: of a world, its disks in `root`, and where the test reads the
// files of a disk: its folder, or for an image the tree that mcopy took out of it.
struct FloppyDrive {
  Floppies kind;
  fs::path root;
  int sizeKB;

  DriveSpec Spec() const {
    DriveSpec spec{'A', root.string(), false, true, sizeKB};
    if (kind == Floppies::Images) spec.disks = DiskKind::Images;
    return spec;
  }
  fs::path Image(int disk) const { return root / (DiskFolderName(disk) + ".IMG"); }
  fs::path Files(int disk) const {
    return (kind == Floppies::Images ? fs::path(root.string() + "X") : root) / DiskFolderName(disk);
  }

  // The disk as the user had it, from a tree of host files (made by mformat and mcopy
  // for an image).
  void Press(int disk, const fs::path& tree, std::vector<std::string>& findings) const {
    if (kind == Floppies::Folders) {
      fs::rename(tree, Files(disk));  // with the files' times
      return;
    }
    if (!MformatTree(Image(disk), sizeKB, tree))
      findings.push_back("the test could not make " + Image(disk).string());
  }

  // After a run, every image as fsck.fat finds it (clean, but for clusters no file owns
  // once a fault struck), and its files taken out afresh.
  void TakeOut(bool struck, std::vector<std::string>& findings) const {
    if (kind == Floppies::Folders) return;
    FlushDisks();
    fs::remove_all(root.string() + "X");
    for (int disk = 1; disk <= 9; ++disk) {
      if (!fs::exists(Image(disk))) continue;
      std::vector<std::string> fsck = FsckFaults(Image(disk), struck);
      if (!fsck.empty()) findings.push_back(DiskFolderName(disk) + ".IMG not clean: " + fsck[0]);
      if (!McopyTreeOut(Image(disk), Files(disk)))
        findings.push_back("mcopy cannot take out " + DiskFolderName(disk) + ".IMG");
    }
  }
};

// One run of a scenario in a fresh world: what broke a promise, and the host calls made.
struct Outcome {
  std::vector<std::string> findings;
  std::uint64_t calls = 0;
  bool struck = false;
};

// Runs `operation` with the n-th host call from its start failing with `error` (n = 0:
// none).
template <class Operation>
std::uint64_t RunFaulty(std::uint64_t n, int error, Outcome& out, Operation operation) {
  const std::uint64_t before = sys::Calls();
  sys::FailCall(n, error);
  try {
    operation();
  } catch (const DosFailure&) {
    // The main loop tells the user and goes on.
  } catch (const HostEnd& end) {
    out.findings.push_back("never ended: " + end.message);
  }
  out.struck = n != 0 && sys::FaultStruck();
  sys::FailCall(0, 0);
  return sys::Calls() - before;
}

// ---- The backup ------------------------------------------------------------------------

// The bytes of a source file of this size, made once.
const std::string& BytesOf(std::size_t size) {
  static std::map<std::size_t, std::string> made;
  std::string& bytes = made[size];
  if (bytes.size() != size) {
    bytes.resize(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + size) % 26);
  }
  return bytes;
}

std::size_t FileCount(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    count += entry.is_regular_file() ? 1 : 0;
  return count;
}

struct BackupWorld {
  std::mt19937 rng{AnswerSeed()};
  SweepHost host{rng};             // first: it starts from a fresh machine
  TempFolder dir{FastTempBase()};  // thousands of worlds: in memory where possible
  FloppyDrive a;
  TrustWorld world;
  TrustFindings findings;
  std::vector<std::string> unmade;  // what the test could not set up

  explicit BackupWorld(Floppies kind) : a{kind, dir / "A", 360} {
    world.tag = "backup";
    world.findings = &findings;
    const std::time_t day = LocalTime(1997, 1, 15);
    struct File {
      const char* path;
      std::size_t size;
    } files[] = {{"DOCS/README.TXT", 3000},
                 {"SRC/README.TXT", 2000},  // the clash
                 {"BIG1.DAT", 200000},
                 {"BIG2.DAT", 190000},  // two disks
                 {"NOTES.TXT", 10}};
    for (const File& f : files) {
      Source s;
      s.host = dir / "C" / "SRC" / f.path;
      std::string dos = f.path;
      std::replace(dos.begin(), dos.end(), '/', '\\');
      s.dos = "C:\\SRC\\" + dos;
      s.name = s.host.filename().string();
      const std::string& bytes = BytesOf(f.size);
      s.versions.push_back({bytes, day});
      WriteHost(s.host, bytes, day);
      world.kept.push_back({s.host, bytes, day});
      world.sources.push_back(std::move(s));
    }
    fs::create_directories(dir / "A");
    MountDrives({DriveSpec{'C', (dir / "C").string()}, a.Spec()}, (dir / "C").string());
    M.dos.settleNs = 0;
  }

  // Without a fault the backup spans two disks, into \BK on each, and one of the two
  // README.TXT goes under a generated name.
  std::string Unlike() const {
    for (int d : {1, 2})
      if (!fs::exists(a.Files(d) / "BK" / "FILELIST.CRV"))
        return "no catalogue in A:\\BK on disk " + std::to_string(d);
    for (int d : {1, 2})
      for (const auto& [path, stored] : HostRecords(a.Files(d) / "BK" / "FILELIST.CRV"))
        if (stored == "F0000001.CVN") return "";
    return "no copy under a generated name";
  }

  Outcome Run(std::uint64_t n, int error) {
    Outcome out;
    out.findings = unmade;
    S = State{};
    S.HomeDrive = "C";
    host.mode = AnsweringHost::Mode::Backup;
    host.floppy = 'A';
    for (const std::string& key : DialogKeys("A:\\BK", false)) host.script.push_back(key);
    out.calls = RunFaulty(n, error, out, [] { RunBackup(); });
    for (const std::string& path : host.failedPaths) world.failedEver.insert(path);
    a.TakeOut(out.struck, out.findings);
    world.places.clear();
    for (int d = 1; d <= 3; ++d) {
      world.places.push_back({a.Files(d), "A:\\", d});
      world.places.push_back({a.Files(d) / "BK", "A:\\BK\\", d});
    }
    world.CheckKept();
    world.CheckCatalogues();
    if (FileCount(dir / "C") != world.sources.size())
      out.findings.push_back("the backup left a file in the source tree");
    for (const auto& [kind, details] : findings.byKind)
      for (const std::string& detail : details) out.findings.push_back(kind + ": " + detail);
    return out;
  }
};

// The same backup once more over the first, with three files changed since: their
// copies on the first disk are replaced in place, the catalogues rewritten.
struct BackupAgainWorld : BackupWorld {
  explicit BackupAgainWorld(Floppies kind) : BackupWorld(kind) {
    std::vector<std::string> first = Run(0, 0).findings;
    findings.byKind.clear();
    unmade.insert(unmade.end(), first.begin(), first.end());
    host.Forget();
    InsertDisk('A', 1);
    const std::time_t later = LocalTime(1997, 2, 15);
    for (Source& s : world.sources) {
      std::string bytes = s.versions.back().bytes;
      if (s.name == "BIG1.DAT") {
        bytes = BytesOf(180000);  // shorter: the clusters past its end are freed
      } else if (s.name == "NOTES.TXT" || s.dos == "C:\\SRC\\DOCS\\README.TXT") {
        bytes += "and more";  // longer
      } else {
        continue;
      }
      s.versions.push_back({bytes, later});
      WriteHost(s.host, bytes, later);
      for (Kept& k : world.kept)
        if (k.host == s.host) k = {s.host, bytes, later};
    }
  }

  // Without a fault the changed copies hold their new bytes.
  std::string Unlike() const {
    if (std::string unlike = BackupWorld::Unlike(); !unlike.empty()) return unlike;
    return HostBytes(a.Files(1) / "BK" / "BIG1.DAT") == BytesOf(180000)
               ? ""
               : "BIG1.DAT on disk 1 was not replaced";
  }
};

// ---- The restore -----------------------------------------------------------------------

// A restore as the user starts it, from A:\ with Restore All, with the n-th host call
// failing; the findings start with what the world could not set up.
Outcome RunRestore(SweepHost& host, const std::vector<std::string>& unmade, std::uint64_t n,
                   int error) {
  Outcome out;
  out.findings = unmade;
  S = State{};
  S.HomeDrive = "C";
  host.mode = AnsweringHost::Mode::Restore;
  host.script = {kEnter};  // the source A:\; the list is answered with Restore All
  out.calls = RunFaulty(n, error, out, [] { RestoreFiles(); });
  return out;
}

struct RestoreWorld {
  std::mt19937 rng{AnswerSeed()};
  SweepHost host{rng};
  TempFolder dir{FastTempBase()};
  FloppyDrive a;
  const std::time_t stored = LocalTime(1997, 1, 15);
  const std::time_t old = LocalTime(1996, 6, 1);
  std::map<std::string, std::pair<std::string, std::time_t>> backup;
  std::vector<std::string> unmade;  // what the test could not set up

  explicit RestoreWorld(Floppies kind) : a{kind, dir / "A", 1440} {
    const fs::path disk = dir / "DISK01";
    WriteHost(disk / "FILELIST.CRV",
              "C:\\R\\EXIST.TXT\r\nEXIST.TXT\r\nC:\\R\\NEW\\SUB\\F.TXT\r\nF.TXT\r\n", stored);
    WriteHost(disk / "EXIST.TXT", "the backed-up EXIST.TXT\r\n", stored);
    WriteHost(disk / "F.TXT", std::string(5000, 'f'), stored);
    WriteHost(dir / "C" / "R" / "EXIST.TXT", "the old EXIST.TXT\r\n", old);
    fs::create_directories(dir / "A");
    a.Press(1, disk, unmade);
    backup = Files(dir / "A");
    MountDrives({DriveSpec{'C', (dir / "C").string()}, a.Spec()}, (dir / "C").string());
    M.dos.settleNs = 0;
  }

  // A target holds one of these, or (when it may be missing) nothing.
  void CheckTarget(const std::string& relative, const std::vector<std::string>& allowed,
                   const std::string& fresh, Outcome& out) const {
    const fs::path file = dir / "C" / relative;
    const bool exists = fs::exists(file);
    const std::string bytes = exists ? HostBytes(file) : "";
    if (exists ? std::find(allowed.begin(), allowed.end(), bytes) == allowed.end()
               : std::find(allowed.begin(), allowed.end(), "") == allowed.end())
      out.findings.push_back(relative + " holds neither its old bytes nor the new ones");
    if (bytes == fresh && HostTime(file) != stored)
      out.findings.push_back(relative + " was restored without its copy's time");
    if (bytes != fresh) {
      // Not restored: a box must have named it, or the directory made for it, or the
      // user kept it when asked (a file whose date could not be read may be newer).
      std::string dos = "C:\\" + relative;
      std::replace(dos.begin(), dos.end(), '/', '\\');
      bool told = host.keptNames.count(file.filename().string()) != 0;
      for (const std::string& box : host.otherBoxes) {
        told = told || box.find(dos) != std::string::npos;
        for (std::size_t at = dos.find('\\', 3); at != std::string::npos;
             at = dos.find('\\', at + 1))
          told = told || (box.find("Unable to create subdirectory") != std::string::npos &&
                          box.find(dos.substr(0, at)) != std::string::npos);
      }
      if (!told) out.findings.push_back(relative + " was not restored and nobody said so");
    }
  }

  // Without a fault both files are restored.
  std::string Unlike() const {
    return HostBytes(dir / "C" / "R" / "EXIST.TXT") == "the backed-up EXIST.TXT\r\n" &&
                   HostBytes(dir / "C" / "R" / "NEW" / "SUB" / "F.TXT") == std::string(5000, 'f')
               ? ""
               : "a file was not restored";
  }

  Outcome Run(std::uint64_t n, int error) {
    Outcome out = RunRestore(host, unmade, n, error);
    FlushDisks();
    // Byte for byte: for an image, what fsck.fat and mcopy would find is as it was too.
    if (Files(dir / "A") != backup) out.findings.push_back("the backup disk changed");
    CheckTarget("R/EXIST.TXT", {"the old EXIST.TXT\r\n", "the backed-up EXIST.TXT\r\n"},
                "the backed-up EXIST.TXT\r\n", out);
    CheckTarget("R/NEW/SUB/F.TXT", {"", std::string(5000, 'f')}, std::string(5000, 'f'), out);
    if (FileCount(dir / "C") > 2) out.findings.push_back("the restore left another file");
    return out;
  }
};

// A restore over a file newer than its copy, which the user keeps (No to the question):
// whatever call fails, it stays as it was.
struct KeptNewerWorld {
  std::mt19937 rng{AnswerSeed()};
  SweepHost host{rng};
  TempFolder dir{FastTempBase()};
  FloppyDrive a;
  const std::time_t stored = LocalTime(1997, 1, 15);
  const std::time_t newer = LocalTime(1997, 3, 1);
  const std::string kept = "the user's newer NEWER.TXT\r\n";
  std::vector<std::string> unmade;  // what the test could not set up

  explicit KeptNewerWorld(Floppies kind) : a{kind, dir / "A", 1440} {
    const fs::path disk = dir / "DISK01";
    WriteHost(disk / "FILELIST.CRV", "C:\\R\\NEWER.TXT\r\nNEWER.TXT\r\n", stored);
    WriteHost(disk / "NEWER.TXT", "the backed-up NEWER.TXT\r\n", stored);
    WriteHost(dir / "C" / "R" / "NEWER.TXT", kept, newer);
    fs::create_directories(dir / "A");
    a.Press(1, disk, unmade);
    MountDrives({DriveSpec{'C', (dir / "C").string()}, a.Spec()}, (dir / "C").string());
    M.dos.settleNs = 0;
  }

  std::string Unlike() const { return ""; }

  Outcome Run(std::uint64_t n, int error) {
    Outcome out = RunRestore(host, unmade, n, error);
    const fs::path file = dir / "C" / "R" / "NEWER.TXT";
    if (HostBytes(file) != kept || HostTime(file) != newer)
      out.findings.push_back("the newer NEWER.TXT that the user kept was replaced");
    return out;
  }
};

// ---- The sweep -------------------------------------------------------------------------

struct Sweeping {
  Floppies kind;
  Error error;
};

template <class World>
void Sweep(const Sweeping& sweeping, const char* scenario) {
  const Floppies kind = sweeping.kind;
  const Error& error = sweeping.error;
  if (kind == Floppies::Images && !HaveFatTools())
    GTEST_SKIP() << "mtools and dosfstools are not installed";
  // What a process reads once, read before the count: otherwise the first sweep of a
  // process counts calls its later runs never make, and fails calls that are not there.
  LearnProcessFacts();
  const std::uint64_t calls = World(kind).Run(0, 0).calls;
  ASSERT_GT(calls, 0u);
  {
    World clean(kind);
    std::vector<std::string> findings = clean.Run(0, 0).findings;
    ASSERT_TRUE(findings.empty()) << scenario << " without a fault: " << findings[0];
    ASSERT_EQ(clean.Unlike(), "") << scenario << " without a fault";
  }
  int struck = 0, failing = 0;
  for (std::uint64_t n = 1; n <= calls; ++n) {
    World world(kind);
    Outcome out = world.Run(n, error.number);
    struck += out.struck ? 1 : 0;
    if (out.findings.empty()) continue;
    if (++failing <= 5)
      ADD_FAILURE() << scenario << ", call " << n << " failing with " << error.name << ": "
                    << out.findings[0] << (out.findings.size() > 1 ? " (and more)" : "");
  }
  std::printf(
      "%s on %s: %llu host calls, %llu runs failing one with %s (%d struck), %d with findings\n",
      scenario, kind == Floppies::Images ? "images" : "folders",
      static_cast<unsigned long long>(calls), static_cast<unsigned long long>(calls), error.name,
      struck, failing);
}

void PrintTo(const Sweeping& sweeping, std::ostream* out) {
  *out << (sweeping.kind == Floppies::Images ? "images, " : "folders, ") << sweeping.error.name;
}

std::vector<Sweeping> On(Floppies kind) {
  std::vector<Sweeping> all;
  for (const Error& error : kErrors) all.push_back({kind, error});
  return all;
}

class FaultSweep : public ::testing::TestWithParam<Sweeping> {
 protected:
  ~FaultSweep() override { sys::FailCall(0, 0); }
};

TEST_P(FaultSweep, ABackupOverTwoFloppiesKeepsItsPromisesWhateverCallFails) {
  Sweep<BackupWorld>(GetParam(), "backup");
}

TEST_P(FaultSweep, ABackupOverAnEarlierOneKeepsItsPromisesWhateverCallFails) {
  Sweep<BackupAgainWorld>(GetParam(), "backup again");
}

TEST_P(FaultSweep, ARestoreKeepsEveryTargetWholeWhateverCallFails) {
  Sweep<RestoreWorld>(GetParam(), "restore");
}

TEST_P(FaultSweep, ARestoreKeepsANewerFileTheUserKeptWhateverCallFails) {
  Sweep<KeptNewerWorld>(GetParam(), "restore over a newer file");
}

const auto kErrorName = [](const auto& info) { return std::string(info.param.error.name); };
INSTANTIATE_TEST_SUITE_P(, FaultSweep, ::testing::ValuesIn(On(Floppies::Folders)), kErrorName);
INSTANTIATE_TEST_SUITE_P(Images, FaultSweep, ::testing::ValuesIn(On(Floppies::Images)), kErrorName);

}  // namespace
}  // namespace corvane::testing

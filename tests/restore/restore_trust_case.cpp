#include "restore/restore_trust_case.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "backup/trust_host.h"
#include "backup/trust_world.h"
#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/host_calls.h"
#include "dos/names.h"
#include "dos/scratch.h"
#include "operations.h"
#include "shell/recovery.h"
#include "state.h"
#include "support/fat_tools.h"
#include "support/local_time.h"
#include "support/temp_folder.h"
#include "ui/input.h"

namespace corvane::testing {

namespace {

namespace fs = std::filesystem;

// Folders valid in 8.3 once upper-cased; files of such names in mixed case, and of names
// DOS shows under an alias. A folder never holds two names that differ only in case.
const char* const kDirNames[] = {"DOCS", "Letters", "src", "OLD", "Tmp2", "A.B"};
const char* const kFileNames[] = {
    "README.TXT",       "notes.doc",        "Data.Bin",     "X",          "A.BAT",      "EMPTY.DAT",
    "FILELIST.CRV",     "F0000001.CVN",     "report.txt",   "CONFIG.SYS", "photo1.jpg", "Z.Z",
    "report-final.txt", "LONGFILENAME.TXT", "photo 01.jpg", "a.b.c"};

struct Error {
  int number;
  const char* name;
};
const Error kErrors[] = {
    {EIO, "EIO"},       {ENOSPC, "ENOSPC"}, {EMFILE, "EMFILE"},       {ENOMEM, "ENOMEM"},
    {EACCES, "EACCES"}, {EROFS, "EROFS"},   {ENOMEDIUM, "ENOMEDIUM"}, {EINTR, "EINTR"}};

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void SetTime(const fs::path& file, std::time_t time) {
  const timespec times[2] = {{time, 0}, {time, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void WriteHost(const fs::path& file, const std::string& bytes, std::time_t time) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  SetTime(file, time);
}

// The entry of a host folder that DOS sees under this name, or "" for none.
std::string HostNameIn(const fs::path& dir, const std::string& dosName) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored))
    if (Upper(entry.path().filename().string()) == dosName) return entry.path().filename();
  return {};
}

// The host path a DOS path below `root` reaches: each part the entry DOS sees under it,
// or where there is none the name the program would make.
fs::path Resolve(const fs::path& root, const std::string& dos) {
  fs::path at = root;
  for (std::size_t from = 3; from <= dos.size();) {
    std::size_t end = dos.find('\\', from);
    if (end == std::string::npos) end = dos.size();
    const std::string part = dos.substr(from, end - from);
    const std::string host = HostNameIn(at, part);
    at /= host.empty() ? part : host;
    from = end + 1;
  }
  return at;
}

// What a host path holds: nothing, a folder, or a file with its bytes, time and mode.
struct Held {
  enum class Kind { None, Folder, File, Other } kind = Kind::None;
  std::string bytes;
  timespec time{};
  mode_t mode = 0;

  bool operator==(const Held& other) const {
    if (kind != other.kind) return false;
    if (kind != Kind::File) return true;
    return bytes == other.bytes && time.tv_sec == other.time.tv_sec &&
           time.tv_nsec == other.time.tv_nsec && (mode & 07777) == (other.mode & 07777);
  }
  std::string Describe() const {
    switch (kind) {
      case Kind::None:
        return "nothing";
      case Kind::Folder:
        return "a folder";
      case Kind::Other:
        return "a special file";
      case Kind::File:
        break;
    }
    return std::to_string(bytes.size()) + " bytes of " + std::to_string(time.tv_sec);
  }
};

Held HeldAt(const fs::path& path) {
  Held held;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return held;
  held.kind = S_ISDIR(st.st_mode)   ? Held::Kind::Folder
              : S_ISREG(st.st_mode) ? Held::Kind::File
                                    : Held::Kind::Other;
  held.mode = st.st_mode;
  held.time = st.st_mtim;
  if (held.kind == Held::Kind::File) held.bytes = HostBytes(path);
  return held;
}

// Everything below a folder, by host path.
using Snapshot = std::map<fs::path, Held>;
Snapshot Take(const fs::path& root) {
  Snapshot all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec))
    all[it->path()] = HeldAt(it->path());
  return all;
}

// The local day of a time, in an order that compares as the days do.
int DayOf(std::time_t time) {
  std::tm tm{};
  ::localtime_r(&time, &tm);
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// A record of the disk the restore reads, and what the user made of its target.
struct Target {
  std::string dos;     // the record's path, C:\SRC\...
  std::string stored;  // the copy's name on the disk
  Version backed;      // what the copy holds
  std::string change;  // what the user did to the target, for the findings
  int disk = 0;        // the disk of the set whose catalogue lists it
  fs::path before;     // where the target was before the restore, and what it held
  Held held;
  bool readOnly = false;
};

// What the user was shown and answered while a file was restored.
struct Told {
  bool failure = false;   // a box told of a failure, or the user gave the file up
  bool declined = false;  // "No" to replacing a newer file or to copying in place
  bool yesNewer = false;  // "Yes" to replacing a newer file
  bool inPlace = false;   // "Yes" to copying in place
  std::vector<std::string> boxes;
  // C: as the attempt that the answers are of began: a declined target stays as it was
  // then, and an earlier attempt may have restored it.
  std::shared_ptr<const std::map<fs::path, Held>> atAttempt;
};

class RestoreCase {
 public:
  RestoreCase(std::uint32_t seed, TrustFindings& findings)
      : wide_(seed ^ 0x85ebca6bu),
        rng_(seed),
        host_(rng_),
        dir_(FastTempBase()),
        findings_(findings) {
    tag_ = "seed " + std::to_string(seed);
    static const bool tools = HaveFatTools();
    images_ = std::mt19937(seed ^ 0x5bd1e995u)() % 2 == 1 && tools;
    // The set of several disks and the target drive that fills up are drawn from a
    // stream of their own: the cases of the other seeds stay as they were.
    const std::uint32_t kind = wide_() % 10;
    multi_ = kind < 3;
    smallTarget_ = kind >= 3 && kind < 5;
    // The tree on an image floppy, from a stream of its own again; such a case is
    // neither of the kinds above.
    imaging_.seed(seed ^ 0xc2b2ae35u);
    imageTarget_ = tools && imaging_() % 4 == 0;
    if (imageTarget_) {
      multi_ = smallTarget_ = false;
      letter_ = 'B';
      targetKB_ = std::array<int, 3>{360, 720, 1440}[ImageRoll(3)];
      oneImageFile_ = ImageRoll(2) == 0;
      nearlyFull_ = ImageRoll(100) < 40;
    }
  }
  RestoreCaseStats Run();

 private:
  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Roll(100) < percent; }
  fs::path Root() const { return dir_.path(); }
  int WideRoll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(wide_); }
  bool WideChance(int percent) { return WideRoll(100) < percent; }
  int ImageRoll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(imaging_); }
  // The targets' drive (C:, or B: for an image floppy) as the case reads it: a fixed disk,
  // in the cases of a small target drive disk 1 of a floppy drive, and for an image the
  // tree mcopy takes out of it.
  fs::path C() const {
    return imageTarget_ ? Root() / "BX" : smallTarget_ ? Root() / "CF" / "DISK01" : Root() / "C";
  }
  std::string Drive() const { return std::string(1, letter_) + ":"; }
  fs::path TargetImage() const {
    return oneImageFile_ ? Root() / "B.IMG" : Root() / "B" / (DiskFolderName(1) + ".IMG");
  }
  // Where the case reads the files of a disk: its folder, or the tree mcopy took out of
  // its image.
  fs::path DiskDir(int disk) const {
    return Root() / (images_ ? "AX" : "A") / DiskFolderName(disk);
  }
  fs::path ImageOf(int disk) const { return Root() / "A" / (DiskFolderName(disk) + ".IMG"); }
  void Find(const std::string& kind, const std::string& detail) {
    findings_.Add(kind, tag_ + ": " + detail);
    found_ = true;
  }

  std::string Bytes(const std::string& tag, std::size_t size);
  void MakeTree();
  void AddSource(const fs::path& host, std::size_t size, std::time_t time);
  void AddSpanningFiles();
  void MakeOtherBackupDisk();
  void PlanLoads();
  void FillTarget();
  void InsertWrongDisk();
  bool ListIsOf(int disk);
  void MapDosNames();
  fs::path TargetPath(const std::string& dos);
  bool Backup();
  bool PickDisk();
  void ChangeTargets();
  void AddUserFiles();
  void Restore(RestoreCaseStats& stats);
  std::string Answer(const std::vector<std::string>& rows);
  std::string InWork() const;
  void BeginAttempt(const std::string& path, std::shared_ptr<const std::map<fs::path, Held>> now);
  void Judge(RestoreCaseStats& stats);
  void JudgeTarget(const Target& target);
  bool MakeTargetImage();
  bool ChangeTargetImage(const Snapshot& was);
  void FillTargetImage();
  void ViewTargetImage();
  Snapshot TakeTargets();

  std::mt19937 wide_{0};
  std::mt19937 imaging_{0};
  std::mt19937 rng_;
  AnsweringHost host_;
  TempFolder dir_;
  TrustFindings& findings_;
  std::string tag_;
  bool found_ = false;
  bool images_ = false;
  int sizeKB_ = 1440;
  bool intoFolder_ = false;  // the backup went to A:\BK rather than the root
  std::vector<Source> sources_;
  int disk_ = 0;  // the disk restored from
  std::vector<Target> targets_;
  Snapshot userBefore_, floppyBefore_;
  // The restore as it ran.
  bool restoreAll_ = false;
  std::set<std::string> chosen_;     // the files the user meant to restore
  std::vector<std::string> picks_;   // the chosen files still to pick, in order
  std::set<std::string> attempted_;  // those the restore set to work on
  bool listSeen_ = false;
  bool listShort_ = false;   // the user was told the catalogue could not be read to its end
  bool gaveUp_ = false;      // the user left the list before every chosen file was picked
  bool endedEarly_ = false;  // by a failure that no handler took, or a host that gave up
  std::string endedIn_;      // the file in work then
  std::map<std::string, Told> told_;
  bool sticky_ = false;
  // The cases of a set of several disks, and of a small target drive.
  bool multi_ = false;
  bool smallTarget_ = false;
  std::vector<int> setDisks_;              // the disks of the set that hold a catalogue
  static constexpr int kOtherBackup = 18;  // a disk of another backup of the same tree
  static constexpr int kNoBackup = 19;     // a disk of no backup
  std::vector<int> loads_;                 // the disks whose lists the user reads, in turn
  std::vector<std::vector<std::string>> loadPicks_;  // the files picked from each
  bool lastAll_ = false;                             // Restore All at the last list
  std::size_t load_ = 0;
  int listDisk_ = 0;                   // the disk whose list is shown
  std::vector<std::string> allOrder_;  // the list Restore All went through, in order
  int lists_ = 0, wrongDisks_ = 0, noRoom_ = 0, inPlace_ = 0;
  bool listChecked_ = false;  // the list shown is known to be of listDisk_
  // The cases of an image floppy target.
  bool imageTarget_ = false;
  char letter_ = 'C';          // the targets' drive
  int targetKB_ = 1440;        // the size of its image
  bool oneImageFile_ = false;  // --floppy B=FILE rather than a folder of images
  bool nearlyFull_ = false;    // left a few KB free
  Snapshot imageMeant_;        // the tree the user's changes made of it
};

std::string RestoreCase::Bytes(const std::string& tag, std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = rng_();
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes[i] = i < tag.size() ? tag[i] : static_cast<char>(x >> 24);
  }
  return bytes;
}

void RestoreCase::MakeTree() {
  std::vector<fs::path> dirs = {C() / "SRC"};
  fs::create_directories(dirs[0]);
  for (int n = Roll(5); n > 0; --n) {
    const fs::path parent = dirs[Roll(static_cast<int>(dirs.size()))];
    const std::string name = kDirNames[Roll(static_cast<int>(std::size(kDirNames)))];
    const fs::path below = (parent / name).lexically_relative(dirs[0]);
    if (!HostNameIn(parent, Upper(name)).empty() || std::distance(below.begin(), below.end()) > 3)
      continue;
    fs::create_directory(parent / name);
    dirs.push_back(parent / name);
  }
  // An image holds names valid in 8.3 once upper-cased (mtools gives those in lower or
  // mixed case a case flag or a long name, which the program passes over), and files
  // that leave it room.
  const std::size_t bigFile = static_cast<std::size_t>(targetKB_) * 1024 / 6;
  std::size_t onImage = 0;
  for (int n = 1 + Roll(10); n > 0; --n) {
    const std::string name = kFileNames[Roll(static_cast<int>(std::size(kFileNames)))];
    const fs::path dir = dirs[Roll(static_cast<int>(dirs.size()))];
    if (!HostNameIn(dir, Upper(name)).empty() || (imageTarget_ && !IsValidDosName(Upper(name))))
      continue;
    const int roll = Roll(100);
    const std::size_t size = roll < 10      ? 0
                             : roll < 65    ? 1 + Roll(4000)
                             : imageTarget_ ? 4001 + Roll(static_cast<int>(bigFile))
                             : roll < 95    ? 4001 + Roll(100000)
                                            : 100001 + Roll(200000);
    if (imageTarget_ && (onImage += size) > bigFile * 3) break;
    // Days apart from the user's changes.
    AddSource(dir / name, size, LocalTime(1995, 1 + Roll(12), 1 + Roll(28), 8 + Roll(8), Roll(60)));
  }
}

// A file of the user's on C:, written with its first version, at an even second as a
// FAT entry holds it.
void RestoreCase::AddSource(const fs::path& host, std::size_t size, std::time_t time) {
  Source source;
  source.host = host;
  std::string dos = Drive() + "\\" + Upper(host.lexically_relative(C()).string());
  std::replace(dos.begin(), dos.end(), '/', '\\');
  source.dos = dos;
  source.name = Upper(host.filename().string());
  time -= time % 2;
  source.versions.push_back({Bytes(source.dos + "#0", size), time});
  WriteHost(source.host, source.versions[0].bytes, time);
  sources_.push_back(std::move(source));
}

// Files too big for one disk together, some of one name in two folders: the set spans
// disks, and two disks may hold copies of the same stored name.
void RestoreCase::AddSpanningFiles() {
  const char* const names[] = {"README.TXT", "Data.Bin", "CONFIG.SYS", "Z.Z", "photo1.jpg"};
  const fs::path dirs[] = {C() / "SRC", C() / "SRC" / "SPAN"};
  fs::create_directories(dirs[1]);
  for (int n = 2 + WideRoll(2); n > 0; --n) {
    const std::string name = names[WideRoll(static_cast<int>(std::size(names)))];
    for (const fs::path& dir : dirs) {
      if (!HostNameIn(dir, Upper(name)).empty()) continue;
      // Drawn in turn: the time, then the size.
      const std::time_t time = LocalTime(1995, 1 + WideRoll(12), 1 + WideRoll(28), 9, WideRoll(60));
      AddSource(dir / name, 100000 + WideRoll(250000), time);
    }
  }
}

// Every source's path as DOS shows it, its alias where it has one.
void RestoreCase::MapDosNames() {
  for (Source& s : sources_) {
    const std::string dir = s.dos.substr(0, s.dos.rfind('\\'));
    for (int code = FindFirst(dir + "\\*.*", 0); code == 0; code = FindNext())
      if (M.dos.search.found.hostName == s.host.filename().string()) {
        s.dos = dir + "\\" + FoundName();
        s.name = FoundName();
      }
  }
}

// The host path a target's DOS path reaches: a folder of its name, a file of its name in
// any case, the file its alias stands for, or where there is none the name the restore
// would make. Asked of the DOS layer only while no fault is armed.
fs::path RestoreCase::TargetPath(const std::string& dos) {
  const std::size_t slash = dos.rfind('\\');
  const fs::path dir = Resolve(C(), dos.substr(0, slash));
  const std::string name = dos.substr(slash + 1);
  std::string host = HostNameIn(dir, name);
  // An image has no aliases, and the case reads it only through mtools.
  if (host.empty() && !imageTarget_ && FindFirst(dos, kAttrDirectory) == 0)
    host = M.dos.search.found.hostName;
  return dir / (host.empty() ? name : host);
}

// The backup of the tree, without a fault, every box answered to go on.
bool RestoreCase::Backup() {
  S = State{};
  S.HomeDrive = "C";
  InsertDisk('A', 1);
  host_.Forget();
  host_.mode = AnsweringHost::Mode::Backup;
  host_.floppy = 'A';
  host_.nextDiskWhenAsked = true;
  host_.giveUpPercent = 0;
  host_.changePercent = 0;
  for (const std::string& key :
       DialogKeys(intoFolder_ ? "A:\\BK" : "A:\\", false, "*.*", "01-01-1980", Drive() + "\\SRC"))
    host_.script.push_back(key);
  try {
    RunBackup();
  } catch (const DosFailure& failure) {
    Find("test could not back up", failure.what());
    return false;
  } catch (const HostEnd& end) {
    Find("test could not back up", end.message);
    return false;
  }
  host_.script.clear();
  FlushDisks();
  if (images_) {
    fs::remove_all(Root() / "AX");
    for (int d = 1; d <= kNoBackup; ++d)
      if (fs::exists(ImageOf(d)) && !McopyTreeOut(ImageOf(d), DiskDir(d))) {
        Find("test could not back up", "mcopy cannot take out " + ImageOf(d).string());
        return false;
      }
  }
  return true;
}

// One disk holding a catalogue, its records the targets; false when the backup made
// none that it should have.
bool RestoreCase::PickDisk() {
  std::vector<int> disks;
  for (int d = 1; d < (multi_ ? kOtherBackup : 9); ++d)
    if (fs::exists(DiskDir(d) / (intoFolder_ ? "BK/FILELIST.CRV" : "FILELIST.CRV")))
      disks.push_back(d);
  if (disks.empty()) {
    if (!sources_.empty()) Find("test could not back up", "no catalogue on any disk");
    return false;
  }
  disk_ = disks[Roll(static_cast<int>(disks.size()))];
  setDisks_ = disks;
  // Every disk of the set gives targets when the restore reads several lists.
  if (!multi_) disks = {disk_};
  for (const int d : disks) {
    const fs::path place = DiskDir(d) / (intoFolder_ ? "BK" : "");
    for (const auto& [path, stored] : HostRecords(place / "FILELIST.CRV")) {
      const Source* source = nullptr;
      for (const Source& s : sources_) source = s.dos == path ? &s : source;
      const fs::path copy = place / HostNameIn(place, Upper(stored));
      if (source == nullptr || HostNameIn(place, Upper(stored)).empty() ||
          HostBytes(copy) != source->versions[0].bytes ||
          HostTime(copy) != source->versions[0].time) {
        Find("test could not back up", "no complete copy for " + path);
        return false;
      }
      targets_.push_back({path, stored, source->versions[0], "unchanged", d, {}, {}, false});
    }
  }
  return !targets_.empty();
}

// A disk of another backup of the same tree: a disk of the set as it was, its copies
// of other bytes, its catalogue one record longer. What it holds is no target's.
void RestoreCase::MakeOtherBackupDisk() {
  const int like = setDisks_[WideRoll(static_cast<int>(setDisks_.size()))];
  const fs::path tree = DiskDir(kOtherBackup);
  fs::remove_all(tree);
  fs::copy(DiskDir(like), tree, fs::copy_options::recursive);
  const fs::path place = tree / (intoFolder_ ? "BK" : "");
  for (const auto& entry : fs::directory_iterator(place)) {
    if (!entry.is_regular_file() || Upper(entry.path().filename().string()) == "FILELIST.CRV")
      continue;
    const std::time_t time = HostTime(entry.path());
    WriteHost(
        entry.path(),
        Bytes("another backup's " + entry.path().filename().string(), fs::file_size(entry.path())),
        time);
  }
  std::ofstream(place / "FILELIST.CRV", std::ios::binary | std::ios::app)
      << "C:\\SRC\\OTHER.TXT\r\nOTHER.TXT\r\n";
  WriteHost(place / "OTHER.TXT", "another backup's own file", LocalTime(1996, 2, 2));
  if (images_ && !MformatTree(ImageOf(kOtherBackup), sizeKB_, tree))
    Find("test could not back up", "mformat cannot make " + ImageOf(kOtherBackup).string());
}

// The lists the user reads in turn, and the files picked from each.
void RestoreCase::PlanLoads() {
  loads_.clear();
  loadPicks_.clear();
  for (int n = 2 + WideRoll(2); n > 0; --n)
    loads_.push_back(setDisks_[WideRoll(static_cast<int>(setDisks_.size()))]);
  lastAll_ = WideChance(40);
  for (const int d : loads_) {
    std::vector<std::string> picks;
    for (const Target& t : targets_)
      if (t.disk == d) picks.push_back(t.dos);
    std::shuffle(picks.begin(), picks.end(), wide_);
    picks.resize(std::min<std::size_t>(picks.size(), 1 + WideRoll(3)));
    loadPicks_.push_back(picks);
  }
  disk_ = loads_[0];
}

// The user's own file that leaves the small target drive a few KB free.
void RestoreCase::FillTarget() {
  std::uint16_t free = 0, total = 0, bytes = 0, sectors = 0;
  DiskFreeSpace("C", free, total, bytes, sectors);
  const long room = static_cast<long>(free) * bytes * sectors;
  const long leave = 1024L * WideRoll(41);
  if (room > leave + 2048)
    WriteHost(C() / "FILLER.DAT", Bytes("the user's filler", room - leave - 1024),
              LocalTime(1996, 1, 4));
}

// B:'s image, the tree the case made copied onto a blank one.
bool RestoreCase::MakeTargetImage() {
  const bool made = MformatTree(TargetImage().string(), targetKB_, C().string());
  if (!made) Find("test could not make the image", TargetImage().string());
  return made;
}

// The user's changes made on B:'s image itself, as the tree `was` became the tree the
// case holds now: what went or changed removed, then what is new or changed copied in
// (read-only where the user made it so), so that new files take the room of old ones as
// mtools hands it out, in pieces.
bool RestoreCase::ChangeTargetImage(const Snapshot& was) {
  const std::string image = Quoted(TargetImage().string());
  const Snapshot now = Take(C());
  imageMeant_ = now;
  auto onImage = [&](const fs::path& path) {
    return Quoted("::/" + path.lexically_relative(C()).string());
  };
  bool done = true;
  auto run = [&](const std::string& command) { done = done && Shell(command).status == 0; };
  fs::path removed;  // the last folder removed, with all it held
  for (const auto& [path, held] : was) {
    const auto after = now.find(path);
    if (after != now.end() && after->second == held) continue;
    if (!removed.empty() && path.string().rfind(removed.string() + "/", 0) == 0) continue;
    if (held.kind == Held::Kind::Folder) {
      if (after != now.end() && after->second.kind == Held::Kind::Folder) continue;
      run("mdeltree -i " + image + " " + onImage(path));
      removed = path;
    } else {
      run("mdel -i " + image + " " + onImage(path));
    }
  }
  for (const auto& [path, held] : now) {
    const auto before = was.find(path);
    if (before != was.end() && before->second == held) continue;
    if (held.kind == Held::Kind::Folder) {
      if (before == was.end() || before->second.kind != Held::Kind::Folder)
        run("mmd -i " + image + " " + onImage(path));
      continue;
    }
    run("mcopy -m -D o -i " + image + " " + Quoted(path.string()) + " " + onImage(path));
    if ((held.mode & 0222) == 0) run("mattrib +r -i " + image + " " + onImage(path));
  }
  if (!done) Find("test could not make the image", "mtools cannot change " + image);
  return done;
}

// The user's own file that leaves B:'s image a few KB free.
void RestoreCase::FillTargetImage() {
  const std::string image = TargetImage().string();
  const FsckReport report = Fsck(image);
  const long clusterBytes = targetKB_ == 1440 ? 512 : 1024;
  const long room = (report.totalClusters - report.usedClusters) * clusterBytes;
  // Half the time so little that most replaced targets meet the no-room question.
  const long leave = 1024L * (ImageRoll(2) == 0 ? ImageRoll(9) : ImageRoll(41));
  if (report.usedClusters < 0 || room <= leave + 2048) return;
  const fs::path filler = C() / "FILLER.DAT";
  WriteHost(filler, Bytes("the user's filler", room - leave - 1024), LocalTime(1996, 1, 4));
  if (!McopyIn(image, {filler.string()}))
    Find("test could not make the image", "no room for " + filler.string());
}

// The tree of B:'s image as mtools reads it, its read-only files without write
// permission. The program may hold the image open and locked: mtools reads a copy.
void RestoreCase::ViewTargetImage() {
  const fs::path copy = Root() / "view.img";
  {
    std::ifstream in(TargetImage(), std::ios::binary);
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
  }
  if (!McopyTreeOut(copy.string(), C().string()))
    Find("target image unreadable", "mcopy cannot take out " + TargetImage().string());
  // "  A    R     ::/SRC/README.TXT": the attributes, then the path.
  std::istringstream lines(Shell("mattrib -/ -i " + Quoted(copy.string()) + " '::/*'").output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("::/");
    if (at == std::string::npos || line.substr(0, at).find('R') == std::string::npos) continue;
    std::error_code ignored;
    fs::permissions(C() / line.substr(at + 3),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    ignored);
  }
}

Snapshot RestoreCase::TakeTargets() {
  if (imageTarget_) ViewTargetImage();
  return Take(C());
}

// The user puts in a disk other than the one whose list is shown, or none.
void RestoreCase::InsertWrongDisk() {
  std::vector<int> others = {kOtherBackup, kNoBackup, 0};
  for (const int d : setDisks_)
    if (d != listDisk_) others.push_back(d);
  const int d = others[WideRoll(static_cast<int>(others.size()))];
  ++wrongDisks_;
  if (d == 0) {
    EjectDisk('A');
  } else {
    InsertDisk('A', d);
  }
}

// Whether the restore list shows the records of this disk's catalogue (the first of them,
// after a catalogue read short).
bool RestoreCase::ListIsOf(int disk) {
  const auto records =
      HostRecords(DiskDir(disk) / (intoFolder_ ? "BK/FILELIST.CRV" : "FILELIST.CRV"));
  const auto& rows = S.RestoreList.Rows();
  if (rows.size() > records.size() || (!listShort_ && rows.size() != records.size())) return false;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].OriginalPath != records[i].first || rows[i].StoredName != records[i].second)
      return false;
  return true;
}

// The user's changes to the targets since the backup.
void RestoreCase::ChangeTargets() {
  // Folders first: a parent gone, or a file of the user's in its place, takes the
  // targets below it away too.
  for (Target& t : targets_) {
    const fs::path file = TargetPath(t.dos);
    const fs::path parent = file.parent_path();
    if (parent == C() / "SRC" || !fs::is_directory(parent) || !Chance(10)) continue;
    fs::remove_all(parent);
    if (Chance(30)) {
      WriteHost(parent, "the user's file where a folder was", LocalTime(1996, 3, 1));
      t.change = "a file where its folder was";
    } else {
      t.change = "its folder gone";
    }
  }
  for (Target& t : targets_) {
    const fs::path file = TargetPath(t.dos);
    if (!fs::exists(file)) {
      if (t.change == "unchanged") t.change = "gone with its folder";
      continue;
    }
    const std::time_t stored = t.backed.time;
    const std::string own = "the user's own " + t.dos;
    const int roll = Roll(100);
    if (roll < 20) continue;  // unchanged
    if (roll < 35) {
      fs::remove(file);
      t.change = "gone";
    } else if (roll < 50) {
      WriteHost(file, Bytes(own, Roll(5000)), stored - 86400 * (1 + Roll(300)));
      t.change = "older";
    } else if (roll < 57) {
      // The same day, another time: not newer, as the restore compares days.
      WriteHost(file, Bytes(own, Roll(5000)), stored + (Chance(50) ? 2 : -2) * (1 + Roll(900)));
      t.change = "of the same day";
    } else if (roll < 77) {
      WriteHost(file, Bytes(own, Roll(5000)), stored + 86400 * (1 + Roll(300)));
      t.change = "newer";
    } else if (roll < 88) {
      const bool newer = Chance(50);
      WriteHost(file, Bytes(own, Roll(5000)), stored + (newer ? 1 : -1) * 86400 * (1 + Roll(300)));
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      t.readOnly = true;
      t.change = newer ? "newer and read-only" : "older and read-only";
    } else {
      fs::remove(file);
      fs::create_directory(file);
      if (Chance(50)) WriteHost(file / "INSIDE.TXT", own, LocalTime(1996, 5, 5));
      t.change = "a folder in its place";
    }
  }
}

// Files of the user's beside the targets, which no restore may touch.
void RestoreCase::AddUserFiles() {
  WriteHost(C() / "KEEP.ME", "the user's own file on C:", LocalTime(1996, 1, 2));
  for (const Target& t : targets_) {
    const fs::path parent = TargetPath(t.dos).parent_path();
    if (!fs::is_directory(parent) || !Chance(30) || !HostNameIn(parent, "MINE.TXT").empty())
      continue;
    WriteHost(parent / "mine.txt", "the user's own file beside " + t.dos, LocalTime(1996, 1, 3));
  }
}

// The entry of the list in work at a box: during a file's restore, the selected one.
std::string RestoreCase::InWork() const {
  if (!listSeen_) return {};
  const int n = S.RestoreWindow.SelectedIndex;
  if (n < 1 || n > S.RestoreList.Size()) return {};
  std::string path = S.RestoreList(n).OriginalPath;
  path.erase(path.find_last_not_of(' ') + 1);
  return path;
}

// What counts is the answer of this attempt, against what the target held as it began.
void RestoreCase::BeginAttempt(const std::string& path,
                               std::shared_ptr<const std::map<fs::path, Held>> now) {
  Told& told = told_[path];
  told.declined = false;
  told.atAttempt = std::move(now);
}

std::string RestoreCase::Answer(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  auto has = [&](const char* part) { return text.find(part) != std::string::npos; };
  const bool ending = host_.polls > host_.softBudget;
  const std::string work = InWork();
  Told& told = told_[work];
  const bool listed = ScreenRow(1).find("Select file to restore.") != std::string::npos;
  if (listed && !has("Ok") && !has("Yes")) {
    // The restore list with no box over it.
    lists_ = std::max(lists_, static_cast<int>(load_) + 1);
    listSeen_ = true;
    if (ending) {
      gaveUp_ = true;
      return kEsc;
    }
    if (multi_) {
      // Now and then the user changes the disk while a list is shown, and mostly puts
      // the right one back before going on.
      if (DiskInDrive('A') != listDisk_ && WideChance(50)) {
        InsertDisk('A', listDisk_);
      } else if (WideChance(8)) {
        InsertWrongDisk();
      }
      // A disk changed while the catalogue was read gives the list of another disk, or of
      // none: the user sees it and reads the list's disk again.
      if (!listChecked_) {
        if (!ListIsOf(listDisk_)) {
          InsertDisk('A', listDisk_);
          return AltKey('L');
        }
        listChecked_ = true;
      }
      if (picks_.empty() && load_ + 1 < loads_.size()) {
        // The next disk of the set, and its list; now and then no disk or one of no
        // backup first, which the catalogue's box asks to change.
        ++load_;
        listDisk_ = loads_[load_];
        listChecked_ = false;
        picks_ = loadPicks_[load_];
        if (WideChance(15)) {
          if (WideChance(50)) {
            EjectDisk('A');
          } else {
            InsertDisk('A', kNoBackup);
          }
        } else {
          InsertDisk('A', listDisk_);
        }
        return AltKey('L');
      }
    }
    if (restoreAll_ || (multi_ && lastAll_ && picks_.empty())) {
      allOrder_.clear();
      const auto now = std::make_shared<const Snapshot>(TakeTargets());
      for (int n = 1; n <= S.RestoreList.Size(); ++n) {
        std::string path = S.RestoreList(n).OriginalPath;
        attempted_.insert(path.erase(path.find_last_not_of(' ') + 1));
        BeginAttempt(path, now);
        allOrder_.push_back(path);
      }
      return AltKey('A');
    }
    while (!picks_.empty()) {
      int at = 0;
      for (int n = 1; n <= S.RestoreList.Size(); ++n)
        if (S.RestoreList(n).OriginalPath == picks_.front()) at = n;
      if (at == 0) {
        picks_.erase(picks_.begin());  // not listed (a catalogue read short)
        continue;
      }
      if (S.RestoreWindow.SelectedIndex < at) return kDown;
      if (S.RestoreWindow.SelectedIndex > at) return kUp;
      attempted_.insert(picks_.front());
      BeginAttempt(picks_.front(), std::make_shared<const Snapshot>(TakeTargets()));
      picks_.erase(picks_.begin());
      return kEnter;
    }
    return kEsc;  // Quit
  }
  told.boxes.push_back(text);
  if (has("could not be read to its end")) listShort_ = true;
  // A disk change while a box is open, now and then.
  if (multi_ && WideChance(5)) InsertWrongDisk();
  if (has("is newer than backup copy")) {
    const bool yes = !ending && Chance(50);
    (yes ? told.yesNewer : told.declined) = true;
    return yes ? "y" : "n";
  }
  if (has("enough room")) ++noRoom_;
  if (has("Replace it in place?")) {
    const bool yes = !ending && Chance(60);
    inPlace_ += yes ? 1 : 0;
    (yes ? told.inPlace : told.declined) = true;
    return yes ? "y" : "n";
  }
  if (has("This disk is not a Corvane backup disk")) {
    if (ending || Chance(10)) return kEsc;
    InsertDisk('A', multi_ ? listDisk_ : disk_);
    return kEnter;
  }
  if (has("Insert the disk")) {
    // The restore asks for the disk its list was read from.
    told.failure = true;
    if (ending || WideChance(20)) return kEsc;
    if (WideChance(85)) InsertDisk('A', listDisk_);
    return kEnter;
  }
  if (has("Disk not ready")) {
    if (DiskInDrive('A') == 0 && Chance(80)) InsertDisk('A', multi_ ? listDisk_ : disk_);
    if (ending || Chance(30)) {
      told.failure = true;  // the file in work (or the restore) given up
      return kEsc;
    }
    return kEnter;
  }
  // Every other box tells of a failure (or of a catalogue read short): Ok.
  told.failure = true;
  return kEnter;
}

void RestoreCase::Restore(RestoreCaseStats& stats) {
  S = State{};
  S.HomeDrive = "C";
  host_.Forget();
  host_.mode = AnsweringHost::Mode::Restore;
  host_.floppy = 0;
  host_.softBudget = 60;
  host_.hardBudget = 400;
  host_.answer = [this](const std::vector<std::string>& rows) { return Answer(rows); };
  // The source dialog: the place of the catalogue, then Enter.
  if (intoFolder_) {
    host_.script.insert(host_.script.end(), 3, kBackspace);
    for (char c : std::string("A:\\BK")) host_.script.emplace_back(1, c);
  }
  host_.script.push_back(kEnter);
  restoreAll_ = Chance(60);
  std::vector<std::string> all;
  for (const Target& t : targets_) all.push_back(t.dos);
  if (!restoreAll_) {
    std::shuffle(all.begin(), all.end(), rng_);
    all.resize(std::min<std::size_t>(all.size(), 1 + Roll(3)));
    picks_ = all;
  }
  if (multi_) {
    restoreAll_ = false;
    load_ = 0;
    listDisk_ = loads_[0];
    picks_ = loadPicks_[0];
    all.clear();
    for (const auto& picks : loadPicks_) all.insert(all.end(), picks.begin(), picks.end());
    host_.softBudget = 200;
    host_.hardBudget = 1200;
  }
  chosen_.insert(all.begin(), all.end());
  const bool faulty = Chance(85);
  sticky_ = faulty && Chance(15);
  // Drawn in turn: a seed is the same case whichever compiler builds it.
  const Error& error = kErrors[Roll(static_cast<int>(std::size(kErrors)))];
  // An interrupted call is a moment's, never a disk gone bad: the host's own retries
  // would spin for ever on it.
  sticky_ = sticky_ && error.number != EINTR;
  // About the calls of a restore of this many files.
  const std::uint64_t window = 15 + 20 * chosen_.size() + (multi_ ? 30 * loads_.size() : 0);
  const std::uint64_t at = 1 + rng_() % window;
  const std::uint64_t before = sys::Calls();
  if (faulty) sys::FailCall(at, error.number, sticky_);
  tag_ += faulty ? std::string(", call ") + std::to_string(at) + " failing with " + error.name +
                       (sticky_ ? " and every call after it" : "")
                 : std::string(", no fault");
  tag_ += restoreAll_ ? ", Restore All" : ", chosen files";
  try {
    RestoreFiles();
  } catch (const AbandonOperation&) {
    // The user gave the restore up at its catalogue.
  } catch (const DosFailure& failure) {
    // The main loop tells the user and ends the restore.
    stats.unhandled = true;
    endedEarly_ = true;
    endedIn_ = InWork();
    told_[endedIn_].failure = true;
  } catch (const HostEnd& end) {
    Find("restore never ended", end.message);
    endedEarly_ = true;
    endedIn_ = InWork();
  }
  if (endedEarly_ && !allOrder_.empty()) {
    // The files after the one in work were not reached.
    bool reached = true;
    for (const std::string& path : allOrder_) {
      if (!reached) attempted_.erase(path);
      reached = reached && path != endedIn_;
    }
  }
  // With several lists, a list emptied ends the restore before the next one: the files
  // the user meant to restore are those picked.
  if (multi_) chosen_ = attempted_;
  stats.struck = faulty && sys::FaultStruck();
  stats.sticky = sticky_;
  sys::FailCall(0, 0);
  host_.answer = nullptr;
  stats.calls = sys::Calls() - before;
  stats.targets = static_cast<int>(attempted_.size());
  stats.restored = true;
  stats.lists = lists_;
  stats.disks = static_cast<int>(setDisks_.size());
  stats.wrongDisks = wrongDisks_;
  stats.noRoom = noRoom_;
  stats.inPlace = inPlace_;
}

void RestoreCase::JudgeTarget(const Target& t) {
  const fs::path now = TargetPath(t.dos);
  const Held after = HeldAt(now);
  const auto told = told_.find(t.dos);
  static const Told kNone{};
  const Told& was = told != told_.end() ? told->second : kNone;
  const bool unchanged = after == t.held && now == t.before;
  const bool backedBytes = after.kind == Held::Kind::File && after.bytes == t.backed.bytes;
  const bool backedDate = after.time.tv_sec == t.backed.time && after.time.tv_nsec == 0;
  const std::string detail =
      t.dos + " (" + t.change + "): held " + t.held.Describe() + ", now " + after.Describe();
  // 1: the old contents or the backed-up ones, nothing between.
  if (!unchanged && !backedBytes && !(was.inPlace && was.failure))
    Find("target holds neither its old contents nor the backed-up ones", detail);
  if (unchanged) {
    // Nothing was done to it: fine unless it was to be restored and nobody said why not.
  } else if (!attempted_.count(t.dos)) {
    Find("target changed that the user did not choose", detail);
  } else {
    // 2: a newer target only on the user's yes; a declined one as it was.
    const bool newer =
        t.held.kind == Held::Kind::File && DayOf(t.held.time.tv_sec) > DayOf(t.backed.time);
    if (newer && !was.yesNewer) Find("newer target replaced without the user's yes", detail);
    const auto then =
        was.atAttempt ? was.atAttempt->find(now) : std::map<fs::path, Held>::const_iterator{};
    const bool asAtAttempt = was.atAttempt
                                 ? (then != was.atAttempt->end() ? then->second == after
                                                                 : after.kind == Held::Kind::None)
                                 : unchanged;
    if (was.declined && !was.yesNewer && !was.inPlace && !asAtAttempt)
      Find("target changed that the user declined", detail);
    if (t.readOnly) Find("read-only target replaced", detail);
  }
  // 5: what was not brought back was named by a box (or the user gave it up).
  if (!chosen_.count(t.dos) || was.declined || was.failure) return;
  // Not reached: the restore ended before it, as the user saw or chose.
  if (!attempted_.count(t.dos) && (!listSeen_ || listShort_ || endedEarly_ || gaveUp_)) return;
  if (!backedBytes) {
    Find("target not restored and nobody said so", detail);
  } else if (!backedDate) {
    Find("target restored without its date and nobody said so", detail);
  }
}

void RestoreCase::Judge(RestoreCaseStats& stats) {
  FlushDisks();
  // 4: no scratch file once the run has ended; after a disk that went bad, once the next
  // start has cleared what the run noted.
  if (stats.sticky && stats.struck) UseScratchJournal((Root() / "journal").string());
  const Snapshot userAfter = TakeTargets();
  for (const auto& [path, held] : userAfter)
    if (IsScratchName(path.filename().string())) Find("scratch file left", path.string());
  // 1, 2, 5 for every target.
  std::set<fs::path> targetPaths;
  for (const Target& t : targets_) {
    JudgeTarget(t);
    targetPaths.insert(t.before);
    targetPaths.insert(TargetPath(t.dos));
  }
  // 3: nothing else of the user's changed; new folders only on a target's way.
  for (const auto& [path, held] : userBefore_) {
    if (targetPaths.count(path)) continue;
    const auto now = userAfter.find(path);
    if (now == userAfter.end() || !(now->second == held))
      Find("user's file changed",
           path.string() + ": held " + held.Describe() + ", now " +
               (now == userAfter.end() ? "nothing" : now->second.Describe()));
  }
  for (const auto& [path, held] : userAfter) {
    if (userBefore_.count(path) || targetPaths.count(path)) continue;
    bool onTheWay = false;
    for (const fs::path& target : targetPaths)
      onTheWay = onTheWay || (held.kind == Held::Kind::Folder &&
                              target.string().rfind(path.string() + "/", 0) == 0);
    if (!onTheWay && !IsScratchName(path.filename().string()))
      Find("restore made a file that is no target", path.string());
  }
  // The backup disk byte for byte, and its image clean.
  const Snapshot floppyAfter = Take(Root() / "A");
  if (floppyAfter != floppyBefore_) {
    std::string detail = "the backup disk changed:";
    for (const auto& [path, held] : floppyAfter)
      if (!floppyBefore_.count(path) || !(floppyBefore_.at(path) == held))
        detail += " " + path.filename().string();
    Find("backup disk changed", detail);
  }
  // The targets' image clean; after a disk gone bad, as a stop would leave it.
  if (imageTarget_)
    for (const std::string& line : FsckFaults(TargetImage().string(), stats.sticky && stats.struck))
      Find("target image not clean", line);
  if (images_)
    for (int d = 1; d <= kNoBackup; ++d)
      if (fs::exists(ImageOf(d)))
        for (const std::string& line : FsckFaults(ImageOf(d), false))
          Find("image not clean", ImageOf(d).filename().string() + ": " + line);
}

RestoreCaseStats RestoreCase::Run() {
  RestoreCaseStats stats;
  stats.images = images_;
  stats.multi = multi_;
  stats.smallTarget = smallTarget_;
  stats.imageTarget = imageTarget_;
  stats.nearlyFull = nearlyFull_;
  // What the first case of a process would read in its restore: a case run alone then
  // makes the calls it makes among others, its fault strikes the same call.
  LearnProcessFacts();
  fs::create_directories(C());
  fs::create_directories(Root() / "A");
  sizeKB_ = Chance(70) ? 1440 : 720;
  intoFolder_ = Chance(50);
  if (multi_) sizeKB_ = 720;
  tag_ += std::string(" (") + std::to_string(sizeKB_) + (images_ ? " KB images" : " KB") +
          (intoFolder_ ? ", A:\\BK" : ", A:\\") + (multi_ ? ", several disks" : "") +
          (smallTarget_ ? ", C: a 720 KB floppy" : "") +
          (imageTarget_
               ? ", B: " + std::string(oneImageFile_ ? "the " : "a folder's ") +
                     std::to_string(targetKB_) + " KB image" + (nearlyFull_ ? " nearly full" : "")
               : std::string()) +
          ")";
  MakeTree();
  if (multi_) AddSpanningFiles();
  if (imageTarget_) {
    fs::create_directories(Root() / "C");
    fs::create_directories(Root() / "B");
    if (!MakeTargetImage()) return stats;
  }
  // C: a fixed disk, or a small floppy drive whose disk 1 holds the tree; or B: the image
  // that holds it, beside C: a fixed disk.
  const DriveSpec c =
      smallTarget_ ? DriveSpec{'C', (Root() / "CF").string(), false, true, 720, DiskKind::Folders}
                   : DriveSpec{'C', imageTarget_ ? (Root() / "C").string() : C().string()};
  std::vector<DriveSpec> drives = {c, DriveSpec{'A', (Root() / "A").string(), false, true, sizeKB_,
                                                images_ ? DiskKind::Images : DiskKind::Folders}};
  if (imageTarget_)
    drives.push_back(
        DriveSpec{'B', oneImageFile_ ? TargetImage().string() : (Root() / "B").string(), false,
                  true, targetKB_, oneImageFile_ ? DiskKind::File : DiskKind::Images});
  MountDrives(drives, imageTarget_ ? (Root() / "C").string() : C().string());
  M.dos.settleNs = 0;
  if (!imageTarget_) MapDosNames();
  UseScratchJournal((Root() / "journal").string());
  // The named scratch files where the host would refuse nameless ones.
  if (Chance(50)) FindDrive('C')->namelessScratch = false;
  if (!Backup() || !PickDisk()) return stats;
  if (multi_) {
    MakeOtherBackupDisk();
    InsertDisk('A', kNoBackup);  // made blank now: the restore must not be what makes it
    PlanLoads();
  }
  // The image as the backup left it, which the user changes.
  Snapshot imageWas;
  if (imageTarget_) {
    FlushDisks();  // the program lets go of the image
    imageWas = TakeTargets();
  }
  ChangeTargets();
  AddUserFiles();
  if (smallTarget_) FillTarget();
  if (imageTarget_) {
    if (!ChangeTargetImage(imageWas)) return stats;
    if (nearlyFull_) FillTargetImage();
    InsertDisk('B', 1);  // put in again: the program reads it afresh
  }
  // The drive as the user left it: the disk to restore, or another one, or none.
  const int roll = Roll(100);
  if (roll < 6) {
    EjectDisk('A');
  } else if (roll < 12) {
    InsertDisk('A', multi_ ? kNoBackup : 9);  // a disk of no backup
  } else {
    InsertDisk('A', disk_);
  }
  FlushDisks();
  if (imageTarget_) ViewTargetImage();
  for (Target& t : targets_) {
    t.before = TargetPath(t.dos);
    t.held = HeldAt(t.before);
  }
  userBefore_ = Take(C());
  if (imageTarget_) {
    // What mtools reads back is what the case meant to make of the image.
    Snapshot made = userBefore_;
    made.erase(C() / "FILLER.DAT");
    if (made != imageMeant_) Find("test could not make the image", "mtools made another tree");
  }
  floppyBefore_ = Take(Root() / "A");
  Restore(stats);
  Judge(stats);
  if (found_) {
    std::string changes;
    for (const Target& t : targets_) changes += " " + t.dos + ": " + t.change + ";";
    findings_.Add("(the cases with findings)", tag_ + ":" + changes);
  }
  return stats;
}

}  // namespace

RestoreCaseStats RunRestoreTrustCase(std::uint32_t seed, TrustFindings& findings) {
  RestoreCase restoreCase(seed, findings);
  return restoreCase.Run();
}

}  // namespace corvane::testing

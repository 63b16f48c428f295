#include "backup/trust_case.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
#include "restore/restore.h"
#include "shell/recovery.h"
#include "state.h"
#include "support/fat_tools.h"
#include "support/headless.h"
#include "ui/input.h"

namespace corvane::testing {

namespace {

namespace fs = std::filesystem;

// The host calls within which the fault is placed: about those of a small backup.
// CORVANE_TRUST_WINDOW=n narrows it for wide runs, so that more backups meet their
// fault; every other draw of a seed stays as it was.
std::uint64_t FaultWindow() {
  static const std::uint64_t window = [] {
    const char* text = std::getenv("CORVANE_TRUST_WINDOW");
    const unsigned long long n = text ? std::strtoull(text, nullptr, 10) : 0;
    return n > 0 ? static_cast<std::uint64_t>(n) : std::uint64_t{1500};
  }();
  return window;
}

const char* const kDirNames[] = {"DOCS", "Docs", "my files",     "very-long-directory",
                                 "src",  "A.B",  "Archive.2001", "X"};
const char* const kFileNames[] = {"README.TXT",
                                  "readme.txt",
                                  "ReadMe.Txt",
                                  "report-final.txt",
                                  "report-draft.txt",
                                  "A.BAT",
                                  "DATA.BIN",
                                  "notes.doc",
                                  "x",
                                  "LONGFILENAME.TXT",
                                  "photo 01.jpg",
                                  "CASE.TXT",
                                  "Case.Txt",
                                  "case.txt",
                                  "F0000001.CVN",
                                  "FILELIST.CRV",
                                  "JUNK",
                                  "EMPTY.DAT",
                                  "a.b.c",
                                  "NOTES.TXT"};

struct Floppy {
  int sizeKB;
  long capacity;  // bytes of data clusters
  int rootEntries;
};
const Floppy kFloppies[] = {{360, 354L * 1024, 112},
                            {720, 713L * 1024, 112},
                            {1440, 2847L * 512, 224},
                            {2880, 2863L * 1024, 240}};
// The 5.25-inch 1.2 MB disk, drawn from a stream of its own (see Run).
const Floppy k1200 = {1200, 2371L * 512, 224};

// The names the backup's selection rules are about, with their look-alikes: TEMP
// folders (TEMPFILES and TEMP.OLD are never locked out), CRVNTEMP below the start,
// hidden folders; .BAK files, the long names whose alias ends in .BAK, hidden files.
const char* const kRuledDirs[] = {"TEMP",     "temp",    "Temp",     "TEMPFILES", "CRVNTEMP",
                                  "crvntemp", ".hidden", "TEMP.OLD", "TEMP~1"};
const char* const kRuledFiles[] = {
    "OLD.BAK", "old.bak", "BAK.TXT", "README.BK", "X.BAK", "notes-backup.bak", "data.bak2",
    "BAK",     "A.BA",    ".hidden", ".old.bak",  ".BAK",  "TEMP.TXT",         "temp"};

void SetTime(const fs::path& file, std::time_t time) {
  const timespec times[2] = {{time, 0}, {time, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The name as a FAT entry holds it when mcopy writes no long name for it: in upper
// case, an 8.3 name of the characters DOS allows; "" for any other.
std::string ShortName(const std::string& name) {
  std::string upper;
  for (char c : name) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  const std::size_t dot = upper.find('.');
  const std::string base = upper.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : upper.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
    return "";
  for (char c : upper) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         std::string(".~-_!#$%&'()@^{}").find(c) != std::string::npos;
    if (!allowed) return "";
  }
  return upper;
}

void WriteHost(const fs::path& file, const std::string& bytes, std::time_t time = 0) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  if (time != 0) SetTime(file, time);
}

class TrustCase {
 public:
  TrustCase(std::uint32_t seed, TrustFindings& findings) : seed_(seed), rng_(seed), host_(rng_) {
    world_.tag = "seed " + std::to_string(seed);
    world_.findings = &findings;
    // Drawn apart from the case's own draws, so that a case on folders stays the case
    // it was before images were drawn.
    static const bool tools = HaveFatTools();
    images_ = std::mt19937(seed ^ 0x5bd1e995u)() % 2 == 1 && tools;
    onImage_ = reach_() % 5 == 0 && tools;
    shallow_ = reach_() % 5 == 0;
  }
  TrustCaseStats Run();

 private:
  int Roll(int n, std::mt19937& rng) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  int Roll(int n) { return Roll(n, rng_); }
  bool Chance(int percent, std::mt19937& rng) { return Roll(100, rng) < percent; }
  bool Chance(int percent) { return Chance(percent, rng_); }
  fs::path Root() const { return dir_.path(); }
  // Where the case sees the files of a floppy disk: the disk's own folder, or for an
  // image the tree that mcopy took out of it (and that PressImages puts into it).
  fs::path DiskDir(int disk) const {
    return Root() / (images_ ? "AX" : "A") / DiskFolderName(disk);
  }
  fs::path ImageOf(int disk) const { return Root() / "A" / (DiskFolderName(disk) + ".IMG"); }
  // The source tree: C:\SRC, a host folder; or B:\SRC on the one image of B:, made from
  // the host tree BT by mtools.
  fs::path SourceTop() const { return Root() / (onImage_ ? "BT" : "C") / "SRC"; }
  std::string SourceDos() const { return onImage_ ? "B:\\SRC" : "C:\\SRC"; }
  fs::path SourceImage() const { return Root() / "B.IMG"; }
  // A name of the tree as the source's disk can hold it: "" for none.
  std::string TreeName(const char* name) const { return onImage_ ? ShortName(name) : name; }

  void MakeTree();
  void AddRuledNames();
  Version NewVersion(const Source& source, std::time_t earliest, std::mt19937& rng);
  std::size_t RandomSize(std::mt19937& rng);
  void MakeUserFiles();
  void Keep(const fs::path& file, const std::string& bytes, bool dated = false);
  void MapDosNames(const std::string& dosDir, const fs::path& hostDir);
  void MapImageNames(const std::string& dosDir, const fs::path& hostDir);
  void MarkSourceAttributes();
  void PressSource();
  void CheckSourceImage();
  void ChooseSelection();
  void ChooseRules();
  void OneBackup(TrustCaseStats& stats);
  void Settle(bool clean, bool struck);
  bool SharesItsName(const Source& source) const;
  bool FoundNothing() const;
  void BetweenBackups();
  void RestoreAll();
  void ListPlaces();
  void PressImages();
  void MarkUsersFiles(int disk);
  void TakeOutImages();
  void JudgeImages();
  void RemoveCopy(const Place& place, const fs::path& copy);

  std::uint32_t seed_;
  std::mt19937 rng_;
  AnsweringHost host_;
  TempFolder dir_;
  TrustWorld world_;
  Floppy floppy_{};
  enum class Destination { FloppyRoot, FloppyFolder, FixedFolder } destination_{};
  std::string destinationText_;
  bool verify_ = false;
  bool images_ = false;  // A: holds FAT12 images rather than folders
  // The mask, save date and excluded directories of each backup, drawn from a stream of
  // their own so that the case's own draws stay as they were.
  std::mt19937 choices_{seed_ ^ 0x2545f491u};
  Selection selection_;
  std::string maskText_ = "*.*", dateText_ = "01-01-1980", startText_ = "C:\\SRC";
  std::vector<std::string> dosDirs_;  // the source tree's directories, as DOS shows them
  // In a third of the cases the tree holds the names of the selection rules, and each
  // backup sets the lock-outs and may start at a TEMP or CRVNTEMP: drawn from a stream of
  // their own, so that the other cases stay as they were.
  std::mt19937 rules_{seed_ ^ 0x7f4a7c15u};
  bool ruled_ = rules_() % 3 == 0;
  std::size_t plainSources_ = 0;  // the sources before the ruled ones
  // A host call failed while a disk was written: it may hold clusters no file owns, as a
  // stop there leaves them (and no later write freed them).
  bool lostAllowed_ = false;
  // In a fifth of the cases the tree lives on a FAT12 image in B: (names 8.3, times to
  // 2 s, attributes its entries' own), and in a fifth "Search all subdirectories" is off
  // in some backups: drawn from a stream of their own, so that the other cases stay as
  // they were.
  std::mt19937 reach_{seed_ ^ 0x1b873593u};
  bool onImage_ = false;
  bool shallow_ = false;
  Floppy sourceFloppy_{};
  // Bytes of whole clusters the source's files may take at their largest, and what they
  // take: every version a restore may bring back then fits the emptied image.
  std::size_t budget_ = 0, used_ = 0;
  std::vector<std::pair<std::string, std::string>> sourceAttributes_;  // (mattrib flag, path)
  std::set<fs::path> unseen_;  // hidden or system entries of the source image
  std::string sourceBytes_;    // the source image as the user left it
};

std::size_t TrustCase::RandomSize(std::mt19937& rng) {
  const long capacity = floppy_.capacity;
  int roll = Roll(100, rng);
  if (roll < 10) return 0;
  if (roll < 60) return 1 + Roll(4000, rng);
  if (roll < 85) return 1 + Roll(static_cast<int>(capacity / 3), rng);
  if (roll < 96) return capacity / 3 + Roll(static_cast<int>(capacity / 2), rng);
  // More than a whole disk, when a disk is small enough for that to stay quick.
  if (capacity > 1500000) return 1 + Roll(static_cast<int>(capacity / 3), rng);
  return capacity + 1 + Roll(static_cast<int>(capacity / 5), rng);
}

Version TrustCase::NewVersion(const Source& source, std::time_t earliest, std::mt19937& rng) {
  Version v;
  std::size_t size = RandomSize(rng);
  std::string tag = source.host.string() + "#" + std::to_string(source.versions.size());
  std::uint32_t x = rng();
  // Dates a day apart at least, so a restore tells the later version by its day.
  const int days = 2 + Roll(300, rng);
  v.time = earliest + 86400 * days + Roll(86400, rng);
  if (images_ || onImage_) v.time -= v.time % 2;  // what a FAT entry can hold
  if (onImage_) {
    // The tree must fit its disk with every version it has had.
    auto clusters = [](std::size_t n) { return (n + 1023) / 1024 * 1024; };
    std::size_t had = 0;
    for (const Version& earlier : source.versions) had = std::max(had, earlier.bytes.size());
    auto extra = [&] {
      return clusters(size) > clusters(had) ? clusters(size) - clusters(had) : 0;
    };
    if (used_ + extra() > budget_) size %= 1024;
    used_ += extra();
  }
  v.bytes.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    v.bytes[i] = i < tag.size() ? tag[i] : static_cast<char>(x >> 24);
  }
  return v;
}

void TrustCase::MakeTree() {
  std::vector<fs::path> dirs = {SourceTop()};
  fs::create_directories(dirs[0]);
  for (int n = Roll(5); n > 0; --n) {
    fs::path parent = dirs[Roll(static_cast<int>(dirs.size()))];
    const std::string name = TreeName(kDirNames[Roll(static_cast<int>(std::size(kDirNames)))]);
    fs::path dir = parent / name;
    fs::path below = dir.lexically_relative(dirs[0]);
    if (name.empty() || fs::exists(dir) || std::distance(below.begin(), below.end()) > 3) continue;
    fs::create_directory(dir);
    dirs.push_back(dir);
  }
  for (int n = 1 + Roll(14); n > 0; --n) {
    // The name first, the folder then: drawn in turn (see OneBackup).
    const std::string name = TreeName(kFileNames[Roll(static_cast<int>(std::size(kFileNames)))]);
    fs::path file = dirs[Roll(static_cast<int>(dirs.size()))] / name;
    if (name.empty() || fs::exists(file)) continue;
    Source source;
    source.host = file;
    source.versions.push_back(NewVersion(source, 631152000, rng_));  // 1990
    WriteHost(file, source.versions[0].bytes, source.versions[0].time);
    world_.sources.push_back(std::move(source));
  }
  plainSources_ = world_.sources.size();
}

void TrustCase::AddRuledNames() {
  auto roll = [this](std::size_t n) { return static_cast<std::size_t>(rules_() % n); };
  const fs::path top = SourceTop();
  std::vector<fs::path> dirs;
  for (const auto& entry : fs::recursive_directory_iterator(top))
    if (entry.is_directory()) dirs.push_back(entry.path());
  std::sort(dirs.begin(), dirs.end());  // not the file system's order: a seed is one case
  dirs.insert(dirs.begin(), top);
  std::vector<fs::path> ruledDirs;
  for (std::size_t n = 1 + roll(4); n > 0; --n) {
    // As one expression, its two draws in the order this compiler gives them: so the
    // cases drawn before images were are the same.
    fs::path dir = dirs[roll(dirs.size())] / kRuledDirs[roll(std::size(kRuledDirs))];
    const std::string name = TreeName(dir.filename().c_str());
    dir = dir.parent_path() / name;
    fs::path below = dir.lexically_relative(top);
    if (name.empty() || fs::exists(dir) || std::distance(below.begin(), below.end()) > 4) continue;
    fs::create_directory(dir);
    dirs.push_back(dir);
    ruledDirs.push_back(dir);
  }
  for (std::size_t n = 2 + roll(7); n > 0; --n) {
    const std::string name = TreeName(kRuledFiles[roll(std::size(kRuledFiles))]);
    // Half of them in the ruled folders, which are otherwise seldom more than empty.
    const bool inRuled = !ruledDirs.empty() && roll(2) == 0;
    fs::path file = (inRuled ? ruledDirs[roll(ruledDirs.size())] : dirs[roll(dirs.size())]) / name;
    if (name.empty() || fs::exists(file)) continue;
    Source source;
    source.host = file;
    source.versions.push_back(NewVersion(source, 631152000, rules_));
    WriteHost(file, source.versions[0].bytes, source.versions[0].time);
    bool hidden = false;
    for (const fs::path& part : file.lexically_relative(top))
      hidden = hidden || part.string().starts_with(".");
    // No DOS path reaches a hidden file or what a hidden folder holds: the user's own,
    // which no backup lists.
    if (hidden)
      world_.kept.push_back({file, source.versions[0].bytes, source.versions[0].time});
    else
      world_.sources.push_back(std::move(source));
  }
}

void TrustCase::Keep(const fs::path& file, const std::string& bytes, bool dated) {
  for (const Kept& k : world_.kept)
    if (k.host == file) return;
  WriteHost(file, bytes, dated ? 946684800 : 0);
  world_.kept.push_back({file, bytes, dated ? 946684800 : 0});
}

// The user's own files where the backup goes: they must all stay as they are.
void TrustCase::MakeUserFiles() {
  const fs::path disk1 = DiskDir(1);
  fs::create_directories(disk1);
  fs::path dest = destination_ == Destination::FixedFolder    ? Root() / "D" / "BK"
                  : destination_ == Destination::FloppyFolder ? disk1 / "BK"
                                                              : disk1;
  bool destMade = destination_ == Destination::FloppyRoot || Chance(50);
  if (destMade) fs::create_directories(dest);
  if (destMade && Chance(50)) Keep(dest / "JUNK", "the user's own junk\r\n", true);
  if (destMade && Chance(40) && plainSources_ > 0) {
    // A file of the user's under the name a source file has in DOS.
    const Source& s = world_.sources[Roll(static_cast<int>(plainSources_))];
    if (s.name != "FILELIST.CRV") Keep(dest / s.name, "not a copy: the user's own " + s.name);
  }
  if (Chance(40)) Keep(disk1 / "NOTES.TXT", "the user's notes");
  if (Chance(30)) Keep(DiskDir(2) / "OLD.DAT", std::string(3000, 'o'));
  if (destination_ != Destination::FixedFolder && Chance(15)) {
    // A root directory with only a few free entries.
    int used = 0;
    for (const auto& entry : fs::directory_iterator(disk1)) used += entry.exists() ? 1 : 0;
    int free = Roll(4);
    for (int n = 0; used + 1 < floppy_.rootEntries - free; ++n, ++used)
      Keep(disk1 / ("U" + std::to_string(n) + ".DAT"), "u");
  }
}

void TrustCase::MapDosNames(const std::string& dosDir, const fs::path& hostDir) {
  struct Entry {
    std::string name, hostName;
    bool dir;
  };
  std::vector<Entry> entries;
  dosDirs_.push_back(dosDir);
  for (int code = FindFirst(dosDir + "\\*.*", kAttrDirectory); code == 0; code = FindNext()) {
    std::string name = FoundName();
    if (name == "." || name == "..") continue;
    entries.push_back({name, M.dos.search.found.hostName, FoundIsDirectory()});
  }
  for (const Entry& e : entries) {
    if (e.dir) {
      MapDosNames(dosDir + "\\" + e.name, hostDir / e.hostName);
      continue;
    }
    for (Source& s : world_.sources)
      if (s.host == hostDir / e.hostName) {
        s.dos = dosDir + "\\" + e.name;
        s.name = e.name;
      }
  }
}

void TrustCase::ListPlaces() {
  world_.places.clear();
  for (int d = 1; d <= 99; ++d) {
    fs::path disk = DiskDir(d);
    if (!fs::exists(images_ ? ImageOf(d) : disk)) continue;
    world_.places.push_back({disk, "A:\\", d});
    if (destination_ == Destination::FloppyFolder)
      world_.places.push_back({disk / "BK", "A:\\BK\\", d});
  }
  world_.places.push_back({Root() / "D", "D:\\", 0});
  world_.places.push_back({Root() / "D" / "BK", "D:\\BK\\", 0});
  world_.places.push_back({Root() / "C" / "CRVNTEMP", "C:\\CRVNTEMP\\", 0});
}

// In half the backups, every file since 1980 as before; in the others a mask, a save
// date near a file's day, or directories in the filter list, each by chance.
void TrustCase::ChooseSelection() {
  selection_ = Selection{};
  selection_.start = selection_.startFilterPath = SourceDos();
  maskText_ = "*.*";
  dateText_ = "01-01-1980";
  startText_ = SourceDos();
  auto roll = [this](int n) { return static_cast<int>(choices_() % static_cast<unsigned>(n)); };
  if (roll(2) == 0) return;
  if (roll(2) == 0) {
    // Typed as the user types them: the dialog takes them in upper case.
    const char* const masks[] = {"*.TXT",    "*.txt",  "*",     "*.",  "R*.*",    "?????.*",
                                 "CASE.TXT", "*.B?T",  "X",     "*.?", "RE~*.*",  "*.D*",
                                 "F*.CVN",   "????.*", "*.T?T", "A*",  "readme.*"};
    maskText_ = masks[roll(static_cast<int>(std::size(masks)))];
    selection_.mask = maskText_;
  }
  if (roll(2) == 0 && !world_.sources.empty()) {
    // A day about that of a file's latest version: the day itself selects it.
    const Source& s = world_.sources[roll(static_cast<int>(world_.sources.size()))];
    std::time_t time = s.versions.back().time;
    std::tm tm{};
    localtime_r(&time, &tm);
    tm.tm_mday += roll(3) - 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    std::mktime(&tm);  // normalises the day
    selection_.year = tm.tm_year + 1900;
    selection_.month = tm.tm_mon + 1;
    selection_.day = tm.tm_mday;
    char text[32];
    if (roll(2) == 0 && selection_.year < 2000)
      std::snprintf(text, sizeof text, "%d/%d/%02d", selection_.month, selection_.day,
                    selection_.year - 1900);
    else
      std::snprintf(text, sizeof text, "%02d-%02d-%04d", selection_.month, selection_.day,
                    selection_.year);
    dateText_ = text;
  }
  // The starting directory as a user may type it: blanks around it are trimmed, letters
  // taken in upper case, a trailing backslash kept in its filter path.
  const std::string top = SourceDos();
  std::string lower = top;
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  const std::string starts[] = {top, top + "\\", " " + top + " ", lower};
  startText_ = starts[roll(static_cast<int>(std::size(starts)))];
  if (startText_ == top + "\\") selection_.startFilterPath = startText_;
  if (roll(3) == 0 && !dosDirs_.empty()) {
    for (int n = 1 + roll(2); n > 0; --n) {
      std::string dir = dosDirs_[roll(static_cast<int>(dosDirs_.size()))];
      if (dir == selection_.start && roll(2) == 0) dir += "\\";
      selection_.excluded.insert(dir);
    }
  }
}

// The two lock-outs as the user leaves them, and now and then a start at a folder that
// is never passed over when it is the start.
void TrustCase::ChooseRules() {
  if (!ruled_) return;
  selection_.lockOutTemp = rules_() % 2 == 0;
  selection_.lockOutBak = rules_() % 2 == 0;
  std::vector<std::string> starts;
  for (const std::string& dir : dosDirs_) {
    const std::string name = dir.substr(dir.rfind('\\') + 1);
    if (name == "TEMP" || name == "CRVNTEMP") starts.push_back(dir);
  }
  if (starts.empty() || rules_() % 2 != 0) return;
  selection_.start = starts[rules_() % starts.size()];
  startText_ = selection_.start + (rules_() % 2 == 0 ? "\\" : "");
  selection_.startFilterPath = startText_;
}

void TrustCase::OneBackup(TrustCaseStats& stats) {
  S = State{};
  S.HomeDrive = "C";
  ChooseSelection();
  ChooseRules();
  if (shallow_) selection_.searchAll = reach_() % 3 == 0;
  const std::map<std::string, int> recordsBefore = world_.RecordCounts();
  int slot = 0;
  for (const std::string& dir : selection_.excluded) S.FilterList(++slot) = dir;
  InsertDisk('A', 1);
  host_.Forget();
  host_.mode = AnsweringHost::Mode::Backup;
  for (const std::string& key :
       DialogKeys(destinationText_, verify_, maskText_, dateText_, startText_,
                  selection_.lockOutTemp, selection_.lockOutBak, selection_.searchAll))
    host_.script.push_back(key);
  const int errors[] = {EIO, ENOSPC, EROFS, ENOMEDIUM};
  bool faulty = Chance(80);
  bool sticky = Chance(15);
  std::uint64_t callsBefore = sys::Calls();
  if (faulty) {
    // Drawn in turn, not as one call's arguments, whose order is the compiler's: a seed
    // is then the same case whichever builds it.
    const int error = errors[Roll(4)];
    sys::FailCall(1 + rng_() % FaultWindow(), error, sticky);
  }
  bool unhandled = false;
  try {
    RunBackup();
  } catch (const DosFailure&) {
    unhandled = true;  // the main loop would tell the user and go on
  } catch (const HostEnd& end) {
    world_.Find("backup never ended", end.message);
    unhandled = true;
  }
  const bool struck = faulty && sys::FaultStruck();
  sys::FailCall(0, 0);
  ++stats.backups;
  stats.calls += sys::Calls() - callsBefore;
  stats.faultsStruck += struck ? 1 : 0;
  stats.unhandled += unhandled ? 1 : 0;
  world_.faultStuck = struck && sticky;
  for (const std::string& path : host_.failedPaths) world_.failedEver.insert(path);
  const bool completed = !unhandled && ScreenRow(19).find("100% finished.") != std::string::npos;
  lostAllowed_ = lostAllowed_ || struck;
  TakeOutImages();
  CheckSourceImage();
  ListPlaces();
  world_.CheckKept();
  world_.CheckCatalogues();
  world_.CheckNotTaken(selection_, recordsBefore, struck);
  std::string context = "from \"" + startText_ + "\", mask " + maskText_ + ", since " + dateText_;
  for (const std::string& dir : selection_.excluded) context += ", without " + dir;
  if (selection_.lockOutTemp) context += ", TEMP locked out";
  if (selection_.lockOutBak) context += ", BAK locked out";
  if (!selection_.searchAll) context += ", its own files alone";
  if (!struck && !unhandled && FoundNothing()) {
    // Nothing to take is an end of its own, with no "100% finished.": the rules must
    // then select nothing either.
    for (const Source& s : world_.sources)
      if (Selects(selection_, s))
        world_.Find("nothing found, yet the rules select", s.dos + " (" + context + ")");
  }
  // Only a backup that ended well promises every file it selects: a fault or a failure
  // shown may have cut it short, and a directory that could not be searched gives
  // nothing without a word.
  if (completed && !struck && !host_.endedEarly && host_.failedPaths.empty()) {
    ++stats.judged;
    stats.selected +=
        world_.CheckComplete(selection_, host_.declinedPaths, host_.declinedNames, context);
  }
  Settle(completed && !struck && !host_.endedEarly, struck);
}

// Whether the backup told the user it found no directory or no file to take.
bool TrustCase::FoundNothing() const {
  for (const std::string& box : host_.otherBoxes)
    if (box.find("No files were found that") != std::string::npos ||
        box.find("No directories were found that were") != std::string::npos)
      return true;
  return false;
}

bool TrustCase::SharesItsName(const Source& source) const {
  int named = 0;
  for (const Source& s : world_.sources) named += s.name == source.name ? 1 : 0;
  return named > 1;
}

// What a restore may bring back after this backup.
void TrustCase::Settle(bool clean, bool struck) {
  for (Source& s : world_.sources) {
    const int latest = static_cast<int>(s.versions.size()) - 1;
    if (!Selects(selection_, s)) {
      // Not this backup's: the earlier copies stay. But a file whose date could not be
      // read (the fault struck there) is listed whatever its date, and may be copied.
      if (struck) s.acceptable.insert(latest);
    } else if (host_.failedPaths.count(s.dos)) {
      s.acceptable.insert(kAbsent);  // a copy replaced in place may be gone with it
      if (world_.faultStuck) s.cutShort.insert(latest);  // or, on a bad disk, left cut short
      // Or complete and recorded: the failure shown may have come after the record went
      // out (the catalogue's close), when it could no longer be read back to tell.
      s.acceptable.insert(latest);
    } else if (host_.declinedPaths.count(s.dos)) {
      // As before: the earlier copies stay.
    } else if (host_.declinedNames.count(s.name)) {
      // The too-big question names the file, not its folder: of two files of the name,
      // the one not declined may have been copied.
      if (SharesItsName(s)) s.acceptable.insert(latest);
    } else if (clean) {
      s.acceptable = {latest};
    } else {
      s.acceptable.insert(latest);
    }
  }
}

// The user changes some files, and deletes a copy or two from the disks.
void TrustCase::BetweenBackups() {
  for (std::size_t i = 0; i < world_.sources.size(); ++i) {
    Source& s = world_.sources[i];
    std::mt19937& rng = i < plainSources_ ? rng_ : rules_;
    if (!Chance(35, rng)) continue;
    s.versions.push_back(NewVersion(s, s.versions.back().time, rng));
    WriteHost(s.host, s.versions.back().bytes, s.versions.back().time);
  }
  for (Kept& k : world_.kept)
    for (const Source& s : world_.sources)
      if (k.host == s.host) k = {s.host, s.versions.back().bytes, s.versions.back().time};
  PressSource();
  if (!Chance(30)) return;
  for (const Place& place : world_.places) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(place.host, ignored)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("F00", 0) != 0 || !Chance(50)) continue;
      bool users = false;
      for (const Kept& k : world_.kept) users = users || k.host == entry.path();
      if (users) continue;
      RemoveCopy(place, entry.path());
      world_.deletedByUser.insert(entry.path());
      for (const auto& [path, stored] : HostRecords(place.host / "FILELIST.CRV"))
        if (stored == name)
          for (Source& s : world_.sources)
            if (s.dos == path) s.acceptable.insert(kAbsent);
    }
  }
}

void TrustCase::RestoreAll() {
  host_.Forget();
  host_.mode = AnsweringHost::Mode::Restore;
  if (onImage_) {
    // The source disk emptied: the restore makes its tree afresh.
    EjectDisk('B');
    if (!MformatBlank(SourceImage(), sourceFloppy_.sizeKB))
      world_.Find("test could not make the image", SourceImage().string());
    InsertDisk('B', 1);
  } else {
    fs::remove_all(Root() / "C" / "SRC");
  }
  for (const Place& place : world_.places) {
    if (!fs::exists(place.host / "FILELIST.CRV")) continue;
    S = State{};
    S.HomeDrive = "C";
    if (place.disk != 0) InsertDisk('A', place.disk);
    S.RestoreSource = place.dos;
    S.TargetDrive = place.dos.substr(0, 1);
    try {
      if (!LoadCatalog()) continue;
      for (int n = 1; n <= S.RestoreList.Size(); ++n)
        if (Abandonable([n] { RestoreOneFile(n); })) DisarmHandler();
    } catch (const DosFailure& failure) {
      world_.Find("restore failed", place.dos + ": " + failure.what());
    }
  }
  if (onImage_) {
    FlushDisks();
    for (const std::string& line : FsckFaults(SourceImage(), false))
      world_.Find("source image not clean after the restore", line);
    if (!McopyTreeOut(SourceImage(), Root() / "BR"))
      world_.Find("mcopy cannot take out the image", SourceImage().string());
    world_.CheckRestored(Root() / "BR");
  } else {
    world_.CheckRestored(Root() / "C");
  }
  JudgeImages();
}

// The disks the user had before the backups, made from their trees by mformat and mcopy.
void TrustCase::PressImages() {
  if (!images_) return;
  FlushDisks();
  for (int d = 1; d <= 99; ++d) {
    if (!fs::is_directory(DiskDir(d))) continue;
    if (!MformatTree(ImageOf(d), floppy_.sizeKB, DiskDir(d)))
      world_.Find("test could not make the image", ImageOf(d).string());
    else if (ruled_)
      MarkUsersFiles(d);
  }
}

// Some of the user's files on an image hidden, system or read-only, as DOS may have
// left them: the backup must still find their names taken and leave them as they are.
void TrustCase::MarkUsersFiles(int disk) {
  const char* const attributes[] = {"+h", "+s", "+r"};
  std::string files[std::size(attributes)];
  for (const Kept& k : world_.kept) {
    const fs::path relative = k.host.lexically_relative(DiskDir(disk));
    const unsigned roll = rules_() % 5;
    if (relative.empty() || *relative.begin() == ".." || roll >= std::size(attributes)) continue;
    files[roll] += " " + Quoted("::/" + relative.generic_string());
  }
  for (std::size_t a = 0; a < std::size(attributes); ++a)
    if (!files[a].empty() &&
        Shell("mattrib -i " + Quoted(ImageOf(disk).string()) + " " + attributes[a] + files[a])
                .status != 0)
      world_.Find("test could not set an attribute", ImageOf(disk).string() + files[a]);
}

// Some entries of the source tree hidden, system or read-only, as DOS may have left
// them: no search lists a hidden or system file, nor the walk such a folder with all it
// holds, and those stay the user's own; a read-only file is taken as any other.
void TrustCase::MarkSourceAttributes() {
  const fs::path top = SourceTop();
  std::vector<fs::directory_entry> entries(fs::recursive_directory_iterator(top), {});
  std::sort(entries.begin(), entries.end());  // not the file system's order: a seed is one case
  for (const fs::directory_entry& entry : entries) {
    const unsigned roll = reach_() % 20;
    const char* flag = roll == 0                           ? "+h"
                       : roll == 1                         ? "+s"
                       : roll < 5 && !entry.is_directory() ? "+r"
                                                           : nullptr;
    if (flag == nullptr) continue;
    sourceAttributes_.emplace_back(
        flag, "::/" + entry.path().lexically_relative(top.parent_path()).generic_string());
    if (flag[1] != 'r') unseen_.insert(entry.path());
  }
  std::vector<Source> seen;
  std::size_t plain = 0;
  for (std::size_t i = 0; i < world_.sources.size(); ++i) {
    Source& s = world_.sources[i];
    bool unseen = false;
    for (fs::path at = s.host; at != top && at.has_relative_path(); at = at.parent_path())
      unseen = unseen || unseen_.count(at) != 0;
    if (unseen) {
      world_.kept.push_back({s.host, s.versions[0].bytes, s.versions[0].time});
      continue;
    }
    plain += i < plainSources_ ? 1 : 0;
    seen.push_back(std::move(s));
  }
  world_.sources = std::move(seen);
  plainSources_ = plain;
}

// The source image made afresh from its tree, with its attributes; the drive is told
// of the new disk. mcopy then reads it back: it must hold the tree.
void TrustCase::PressSource() {
  if (!onImage_) return;
  const bool mounted = DriveMounted('B');
  if (mounted) EjectDisk('B');
  if (!MformatTree(SourceImage(), sourceFloppy_.sizeKB, (Root() / "BT").string()))
    world_.Find("test could not make the image", SourceImage().string());
  std::map<std::string, std::string> byFlag;
  for (const auto& [flag, path] : sourceAttributes_) byFlag[flag] += " " + Quoted(path);
  for (const auto& [flag, paths] : byFlag)
    if (Shell("mattrib -i " + Quoted(SourceImage().string()) + " " + flag + paths).status != 0)
      world_.Find("test could not set an attribute", SourceImage().string() + paths);
  if (!McopyTreeOut(SourceImage(), Root() / "BR"))
    world_.Find("mcopy cannot take out the image", SourceImage().string());
  for (const Source& s : world_.sources) {
    const fs::path out = Root() / "BR" / s.host.lexically_relative(Root() / "BT");
    if (HostBytes(out) != s.versions.back().bytes || HostTime(out) != s.versions.back().time)
      world_.Find("test's source image differs from its tree", s.host.string());
  }
  sourceBytes_ = HostBytes(SourceImage());
  if (mounted) InsertDisk('B', 1);
}

// The program reads its source, never writes it: the image stays as it was, byte for
// byte.
void TrustCase::CheckSourceImage() {
  if (!onImage_) return;
  FlushDisks();
  if (HostBytes(SourceImage()) != sourceBytes_)
    world_.Find("source image changed", SourceImage().string());
}

// The names of the source image as DOS lists them: its own 8.3 names, but for what
// no search shows.
void TrustCase::MapImageNames(const std::string& dosDir, const fs::path& hostDir) {
  dosDirs_.push_back(dosDir);
  std::vector<fs::directory_entry> entries(fs::directory_iterator(hostDir), {});
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (unseen_.count(entry.path())) continue;
    if (entry.is_directory()) {
      MapImageNames(dosDir + "\\" + name, entry.path());
      continue;
    }
    for (Source& s : world_.sources)
      if (s.host == entry.path()) {
        s.dos = dosDir + "\\" + name;
        s.name = name;
      }
  }
}

// The trees of the images afresh, for the checks that read the disks' files.
void TrustCase::TakeOutImages() {
  if (!images_) return;
  JudgeImages();
  fs::remove_all(Root() / "AX");
  for (int d = 1; d <= 99; ++d)
    if (fs::exists(ImageOf(d)) && !McopyTreeOut(ImageOf(d), DiskDir(d)))
      world_.Find("mcopy cannot take out the image", ImageOf(d).string());
}

// Every image as fsck.fat finds it: clean, but for clusters no file owns after a failed
// host call.
void TrustCase::JudgeImages() {
  if (!images_) return;
  FlushDisks();
  for (int d = 1; d <= 99; ++d) {
    if (!fs::exists(ImageOf(d))) continue;
    std::vector<std::string> findings = FsckFaults(ImageOf(d), lostAllowed_);
    if (findings.empty()) continue;
    std::string detail = ImageOf(d).filename().string() + ":";
    for (const std::string& line : findings) detail += " " + line;
    world_.Find("image not clean", detail);
  }
}

// The user deletes a copy: on an image with mdel, and from its tree.
void TrustCase::RemoveCopy(const Place& place, const fs::path& copy) {
  if (images_ && place.disk != 0) {
    std::string dos = "::/" + place.dos.substr(3) + copy.filename().string();
    std::replace(dos.begin(), dos.end(), '\\', '/');
    FlushDisks();
    if (!Mdel(ImageOf(place.disk), dos)) world_.Find("mdel failed", ImageOf(place.disk).string());
  }
  fs::remove(copy);
}

TrustCaseStats TrustCase::Run() {
  TrustCaseStats stats;
  // What the first case of a process would read in its backup: a case run alone then
  // makes the calls it makes among others, its fault strikes the same call.
  LearnProcessFacts();
  fs::create_directories(Root() / "C");
  fs::create_directories(Root() / "A");
  fs::create_directories(Root() / "D");
  floppy_ = kFloppies[Roll(4)];
  // A fifth of the cases take the 1.2 MB disk instead; drawn apart, so that the cases of
  // the other sizes stay the cases they were.
  if (std::mt19937(seed_ ^ 0x9e3779b9u)() % 5 == 0) floppy_ = k1200;
  destination_ = static_cast<Destination>(Roll(3));
  destinationText_ = destination_ == Destination::FloppyRoot     ? "A:\\"
                     : destination_ == Destination::FloppyFolder ? "A:\\BK"
                                                                 : "D:\\BK";
  verify_ = Chance(50);
  if (onImage_) {
    sourceFloppy_ = kFloppies[reach_() % 3];
    budget_ = static_cast<std::size_t>(sourceFloppy_.capacity) * 3 / 4 - 32 * 1024;
  }
  world_.tag += " (" + std::to_string(floppy_.sizeKB) + (images_ ? " KB images, " : " KB, ") +
                destinationText_ + (verify_ ? ", asked" : "") +
                (onImage_ ? ", from a " + std::to_string(sourceFloppy_.sizeKB) + " KB image" : "") +
                (shallow_ ? ", subdirectories off at times" : "") + ")";
  MakeTree();
  if (ruled_) AddRuledNames();
  if (onImage_) {
    MarkSourceAttributes();
    PressSource();
  }
  std::vector<DriveSpec> drives = {
      DriveSpec{'C', (Root() / "C").string()},
      DriveSpec{'A', (Root() / "A").string(), false, true, floppy_.sizeKB,
                images_ ? DiskKind::Images : DiskKind::Folders},
      DriveSpec{'D', (Root() / "D").string()}};
  if (onImage_)
    drives.push_back(
        DriveSpec{'B', SourceImage().string(), false, true, sourceFloppy_.sizeKB, DiskKind::File});
  MountDrives(drives, (Root() / "C").string());
  M.dos.settleNs = 0;
  if (onImage_)
    MapImageNames(SourceDos(), SourceTop());
  else
    MapDosNames("C:\\SRC", Root() / "C" / "SRC");
  for (const Source& s : world_.sources)
    world_.kept.push_back({s.host, s.versions[0].bytes, s.versions[0].time});
  MakeUserFiles();
  PressImages();
  host_.floppy = destination_ == Destination::FixedFolder ? 0 : 'A';
  host_.changePercent = 8;
  for (int run = 0, runs = 1 + Roll(2); run < runs; ++run) {
    if (run > 0) BetweenBackups();
    OneBackup(stats);
  }
  RestoreAll();
  return stats;
}

}  // namespace

void TrustFindings::Print(bool each) const {
  for (const auto& [kind, details] : byKind) {
    std::printf("%5zu  %s\n", details.size(), kind.c_str());
    for (std::size_t i = 0; i < details.size() && (i < 3 || each); ++i)
      std::printf("         %s\n", details[i].c_str());
  }
}

TrustCaseStats RunTrustCase(std::uint32_t seed, TrustFindings& findings) {
  TrustCase trustCase(seed, findings);
  return trustCase.Run();
}

}  // namespace corvane::testing

// Random sequences of DOS calls on image disks, every result checked against a model of
// what the disk holds (the bytes of each file by its path, each folder and its
// clusters), and every few steps the disk judged by the packaged tools and read back
// afresh by the program itself. Small disks make full disks, full roots and folders
// that grow past a cluster come soon.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/fat_dir.h"
#include "dos/host_calls.h"
#include "dos/image_drive.h"
#include "dos/image_files.h"
#include "dos/image_fixture.h"
#include "support/local_time.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::ImageTest;
using testing::MdirNames;
using testing::Quoted;
using testing::Shell;
using testing::StatementCode;

// The seeds the suite runs; CORVANE_IMAGE_SEEDS=FIRST-LAST and CORVANE_IMAGE_SIZES=360,720
// (or "all") widen them, to hunt for faults.
constexpr unsigned kFirstSeed = 1;
constexpr unsigned kSeedCount = 4;
constexpr unsigned kFaultSeedCount = 3;  // with a host call failing now and then
constexpr int kSteps = 150;
constexpr int kJudgeEvery = 50;  // steps between the tools' judgements

struct Geometry {
  int sizeKB;
  std::uint32_t clusterBytes;
  std::uint32_t clusters;
  int rootEntries;
};
constexpr Geometry kGeometries[] = {{360, 1024, 354, 112},
                                    {720, 1024, 713, 112},
                                    {1200, 512, 2371, 224},
                                    {1440, 512, 2847, 224},
                                    {2880, 1024, 2863, 240}};
// The sizes every seed runs on: the smallest, whose disk and root fill soonest, and the
// most common.
constexpr int kSizesKB[] = {360, 1440};

constexpr char kCtrlZ = 0x1A;

std::string ParentOf(const std::string& path) {
  std::size_t at = path.rfind('\\');
  return at == std::string::npos ? "" : path.substr(0, at);
}
std::string LeafOf(const std::string& path) {
  std::size_t at = path.rfind('\\');
  return at == std::string::npos ? path : path.substr(at + 1);
}
std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "\\" + name;
}
// Paths of the model ("DIR\\NAME.EXT", "" the root) as DOS and mtools spell them.
std::string Dos(const std::string& path) {
  return "A:\\" + path;
}
std::string Tools(const std::string& path) {
  std::string spelt = "::/" + path;
  std::replace(spelt.begin(), spelt.end(), '\\', '/');
  return spelt;
}

// FCB matching of a pattern with "*" and "?" against an 8.3 name, as DOS does it.
std::string Fields(const std::string& name) {
  std::string fields(11, ' ');
  std::size_t dot = name.find('.');
  auto fill = [&](const std::string& part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(fields.begin() + static_cast<std::ptrdiff_t>(at + i),
                  fields.begin() + static_cast<std::ptrdiff_t>(at + width), '?');
        return;
      }
      fields[at + i] = part[i];
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string::npos) fill(name.substr(dot + 1), 8, 3);
  return fields;
}
bool Matches(const std::string& pattern, const std::string& name) {
  std::string p = Fields(pattern), n = Fields(name);
  for (std::size_t i = 0; i < 11; ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

// Whether DOS takes the name for a new entry: NAME or NAME.EXT of 1-8 and 1-3
// characters, none of the ones it keeps for itself.
bool ValidName(const std::string& name) {
  std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot),
              ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  auto allowed = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(), [](char c) {
      return c > ' ' && c < 0x7F && std::string("\"*+,./:;<=>?[\\]|").find(c) == std::string::npos;
    });
  };
  return !base.empty() && base.size() <= 8 && (dot == std::string::npos || !ext.empty()) &&
         ext.size() <= 3 && allowed(base) && allowed(ext);
}

struct ModelFile {
  std::string bytes;
  bool readOnly = false;
  // The modification time it must have (a copy's), none when it was written just now.
  std::optional<std::time_t> stamp;
};

// What the disk should hold.
struct Model {
  Geometry g;
  std::map<std::string, ModelFile> files;
  std::map<std::string, std::uint32_t> dirs{{"", 0}};  // their clusters; the root has none
  std::uint32_t lost = 0;  // clusters no file owns, left by failed writes

  std::uint32_t ClustersFor(std::uint64_t bytes) const {
    return static_cast<std::uint32_t>((bytes + g.clusterBytes - 1) / g.clusterBytes);
  }
  std::uint32_t Free() const {
    std::uint32_t used = 0;
    for (const auto& [path, file] : files) used += ClustersFor(file.bytes.size());
    for (const auto& [path, clusters] : dirs) used += clusters;
    return g.clusters - used - lost;
  }
  // Room a file of these bytes has to grow: the rest of its last cluster and the free ones.
  std::uint64_t RoomAfter(const std::string& bytes) const {
    return std::uint64_t{ClustersFor(bytes.size())} * g.clusterBytes - bytes.size() +
           std::uint64_t{Free()} * g.clusterBytes;
  }
  bool IsDir(const std::string& path) const { return dirs.count(path) != 0; }
  bool IsFile(const std::string& path) const { return files.count(path) != 0; }
  bool Exists(const std::string& path) const { return IsDir(path) || IsFile(path); }
  // The names of a folder's files and folders, sorted.
  std::vector<std::string> Names(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& [path, file] : files) {
      if (ParentOf(path) == dir) names.push_back(LeafOf(path));
    }
    for (const auto& [path, clusters] : dirs) {
      if (!path.empty() && ParentOf(path) == dir) names.push_back(LeafOf(path));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool HasSlot(const std::string& dir) const {
    int capacity =
        dir.empty() ? g.rootEntries : static_cast<int>(dirs.at(dir) * g.clusterBytes / 32) - 2;
    return static_cast<int>(Names(dir).size()) < capacity;
  }
  // A slot for a new entry: a full folder grows by a cluster when one is free.
  enum class Slot { Ok, RootFull, NoCluster };
  Slot TakeSlot(const std::string& dir) {
    if (HasSlot(dir)) return Slot::Ok;
    if (dir.empty()) return Slot::RootFull;
    if (Free() == 0) return Slot::NoCluster;
    ++dirs[dir];
    return Slot::Ok;
  }
  int SlotCode(Slot slot) const {
    return slot == Slot::RootFull ? kErrTooManyFiles : slot == Slot::NoCluster ? kErrDiskFull : 0;
  }
};

struct PropertyCase {
  Geometry geometry;
  unsigned seed;
};

void PrintTo(const PropertyCase& c, std::ostream* out) {
  *out << c.geometry.sizeKB << " KB, seed " << c.seed;
}

std::vector<PropertyCase> Cases(unsigned seedCount) {
  unsigned first = kFirstSeed, last = kFirstSeed + seedCount - 1;
  if (const char* seeds = std::getenv("CORVANE_IMAGE_SEEDS")) {
    char* end = nullptr;
    first = last = static_cast<unsigned>(std::strtoul(seeds, &end, 10));
    if (*end == '-') last = static_cast<unsigned>(std::strtoul(end + 1, nullptr, 10));
  }
  const char* sizes = std::getenv("CORVANE_IMAGE_SIZES");
  std::vector<PropertyCase> cases;
  for (const Geometry& g : kGeometries) {
    bool chosen =
        sizes != nullptr
            ? std::string(sizes) == "all" ||
                  ("," + std::string(sizes) + ",").find("," + std::to_string(g.sizeKB) + ",") !=
                      std::string::npos
            : std::find(std::begin(kSizesKB), std::end(kSizesKB), g.sizeKB) != std::end(kSizesKB);
    if (!chosen) continue;
    for (unsigned seed = first; seed <= last; ++seed) cases.push_back({g, seed});
  }
  return cases;
}

class ImagePropertyTest : public ImageTest, public ::testing::WithParamInterface<PropertyCase> {
 protected:
  std::mt19937 random_;
  Model model_{};
  std::vector<std::string> history_;  // the calls made, for a failure's report
  int step_ = 0;
  std::string filled_ = "-";   // the folder filled last
  std::string written_ = "-";  // the text file written last
  int foreign_ = 0;            // files and folders made by the tools

  std::uint32_t Pick(std::uint32_t n) {
    return n == 0 ? 0 : static_cast<std::uint32_t>(random_() % n);
  }
  bool Chance(std::uint32_t percent) { return Pick(100) < percent; }
  template <class T>
  const T& OneOf(const std::vector<T>& items) {
    return items[Pick(static_cast<std::uint32_t>(items.size()))];
  }

  void Note(const std::string& call) { history_.push_back(std::to_string(step_) + ": " + call); }
  std::string History() const {
    std::ostringstream out;
    for (const std::string& call : history_) out << call << "\n";
    return out.str();
  }

  // Bytes that no two clusters share, so that a cluster out of its place shows.
  std::string RandomBytes(std::size_t n) {
    std::string bytes(n, '\0');
    std::uint64_t x = (std::uint64_t{random_()} << 32) | random_() | 1;
    for (std::size_t i = 0; i < n; i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(bytes.data() + i, &x, std::min<std::size_t>(8, n - i));
    }
    return bytes;
  }
  std::string RandomText(std::size_t n) {
    std::string text(n, ' ');
    for (char& c : text) c = static_cast<char>(' ' + Pick(95));
    return text;
  }

  // ---- Paths -----------------------------------------------------------------------

  std::vector<std::string> Dirs() const {
    std::vector<std::string> dirs;
    for (const auto& [path, clusters] : model_.dirs) dirs.push_back(path);
    return dirs;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& [path, file] : model_.files) files.push_back(path);
    return files;
  }
  // A folder: mostly one that is there, sometimes one that is not, or a file.
  std::string PickDir() {
    std::uint32_t r = Pick(100);
    if (r < 6) return Join(OneOf(Dirs()), "NODIR");
    if (r < 10 && !model_.files.empty()) return OneOf(Files());
    if (r < 30 && model_.IsDir(filled_)) return filled_;  // full, or about to be
    return OneOf(Dirs());
  }
  std::string PickLeaf(const std::string& dir, bool forFolder = false) {
    std::uint32_t r = Pick(100);
    std::vector<std::string> there =
        model_.IsDir(dir) ? model_.Names(dir) : std::vector<std::string>{};
    if (r < (forFolder ? 15 : 30) && !there.empty()) return OneOf(there);
    static const char* const kBad[] = {"TOOLONGNAME", "BAD+NAME", "F1.LONG", "F1."};
    if (r < (forFolder ? 19 : 34)) return kBad[Pick(4)];
    if (r < 50 || (forFolder && r < 85)) return "D" + std::to_string(Pick(4));
    static const char* const kExts[] = {"", ".BIN", ".TXT"};
    return "F" + std::to_string(Pick(6)) + kExts[Pick(3)];
  }
  std::string PickPath(bool forFolder = false) {
    std::string dir = PickDir();
    return Join(dir, PickLeaf(dir, forFolder));
  }
  // A file of the image to read from: mostly one that is there.
  std::string PickSource() {
    std::uint32_t r = Pick(100);
    if (r < 85 && !model_.files.empty()) return OneOf(Files());
    return PickPath();
  }

  // A size about the room there is: none, cluster boundaries, the room itself and more.
  std::size_t PickSize(std::uint64_t room) {
    const std::uint64_t cb = model_.g.clusterBytes;
    auto around = [&](std::uint64_t at) {
      std::uint64_t off = Pick(3);
      return static_cast<std::size_t>(at + off >= 1 ? at + off - 1 : 0);
    };
    switch (Pick(7)) {
      case 0:
        return 0;
      case 1:
        return around((1 + Pick(4)) * cb);
      case 2:
        return around(room);
      case 3:
        return Pick(static_cast<std::uint32_t>(3 * cb));
      case 4:
        return Pick(static_cast<std::uint32_t>(room + 2 * cb + 1));
      case 5:
        return static_cast<std::size_t>(room + 1 + Pick(20000));
      default:
        return Pick(static_cast<std::uint32_t>(std::min<std::uint64_t>(room / 4, 60000) + 1));
    }
  }

  // ---- Calls and what the model says of them ---------------------------------------

  // The host source C:\SRC.BIN with these bytes, from some day of the years FAT holds
  // (by day, clear of the hours that a change to summer time skips or repeats).
  std::time_t sourceStamp_ = 0;
  void HostSource(const std::string& bytes) {
    MakeFileWith("c/SRC.BIN", bytes);
    sourceStamp_ =
        testing::LocalTime(1980 + static_cast<int>(Pick(60)), 1 + static_cast<int>(Pick(12)),
                           1 + static_cast<int>(Pick(28)), 6 + static_cast<int>(Pick(14)),
                           static_cast<int>(Pick(60))) +
        2 * static_cast<std::time_t>(Pick(30));
    Stamp("c/SRC.BIN", sourceStamp_);
  }

  // A DOS spelling of the model's path: from the root of A: or of the current drive
  // (A:), or from A:'s current directory (its root); any case, either separator.
  std::string Spell(const std::string& path) {
    std::uint32_t r = Pick(10);
    std::string spelt = r == 0 ? "A:" + path : r == 1 ? "\\" + path : Dos(path);
    if (Chance(15)) {
      for (char& c : spelt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (Chance(10)) std::replace(spelt.begin(), spelt.end(), '\\', '/');
    return spelt;
  }

  // A copy of the bytes onto the target, as CopyFile makes it: what fits stays.
  int ModelCopy(const std::string& target, const std::string& bytes,
                std::optional<std::time_t> stamp) {
    const std::string dir = ParentOf(target);
    if (!model_.IsDir(dir) || model_.IsDir(target)) return -1;
    auto old = model_.files.find(target);
    if (old != model_.files.end()) {
      if (old->second.readOnly) return -1;
      old->second.bytes.clear();
    } else {
      if (!ValidName(LeafOf(target)) || model_.TakeSlot(dir) != Model::Slot::Ok) return -1;
      model_.files[target] = {};
    }
    std::uint64_t room = std::uint64_t{model_.Free()} * model_.g.clusterBytes;
    bool fits = bytes.size() <= room;
    ModelFile& file = model_.files[target];
    file.bytes = fits ? bytes : bytes.substr(0, static_cast<std::size_t>(room));
    file.stamp = fits ? stamp : std::nullopt;  // what fitted was closed just now
    Allow(target, true);                       // a copy that stopped keeps what it wrote
    return fits ? 0 : -1;
  }

  // A copy that only ever replaces a file whole (SafeCopyFile).
  int ModelSafeCopy(const std::string& target, const std::string& bytes,
                    std::optional<std::time_t> stamp) {
    const std::string dir = ParentOf(target);
    if (!model_.IsDir(dir) || model_.IsDir(target)) return -1;
    auto old = model_.files.find(target);
    bool exists = old != model_.files.end();
    if (exists ? old->second.readOnly : !ValidName(LeafOf(target))) return -1;
    std::uint32_t needed = model_.ClustersFor(bytes.size());
    if (!exists && !model_.HasSlot(dir)) {
      if (dir.empty()) return kNoRoomBeside;
      ++needed;
    }
    if (model_.Free() < needed) {
      if (!exists) return kNoRoomBeside;
      bool inPlace = model_.Free() + model_.ClustersFor(old->second.bytes.size()) >=
                     model_.ClustersFor(bytes.size());
      return inPlace ? kNoRoomBeside : kNoRoom;
    }
    if (!exists) model_.TakeSlot(dir);
    model_.files[target].bytes = bytes;
    model_.files[target].stamp = stamp;
    return 0;
  }

  void CopyIn(int how) {
    std::string target = PickPath();
    // The room for the copy: the free clusters, and the file's own, or less the one that
    // a full folder grows by.
    auto old = model_.files.find(target);
    std::uint64_t clusters = model_.Free();
    if (old != model_.files.end()) {
      clusters += model_.ClustersFor(old->second.bytes.size());
    } else if (model_.IsDir(ParentOf(target)) && !model_.HasSlot(ParentOf(target)) &&
               clusters > 0) {
      --clusters;
    }
    std::uint64_t room = clusters * model_.g.clusterBytes;
    std::string bytes = RandomBytes(PickSize(room));
    HostSource(bytes);
    static const char* const kHow[] = {"CopyFile", "SafeCopyFile", "CopyToNewFile"};
    const std::string spelt = Spell(target);
    Note(std::string(kHow[how]) + " C:\\SRC.BIN (" + std::to_string(bytes.size()) + " bytes) -> " +
         spelt);
    int expected = how == 0   ? ModelCopy(target, bytes, sourceStamp_)
                   : how == 1 ? ModelSafeCopy(target, bytes, sourceStamp_)
                              : kNotNew;  // an image is only ever copied onto the safe way
    int got = how == 0   ? CopyFile("C:\\SRC.BIN", spelt)
              : how == 1 ? SafeCopyFile("C:\\SRC.BIN", spelt)
                         : CopyToNewFile("C:\\SRC.BIN", spelt);
    Expect(got, expected);
  }

  void CopyWithin() {
    std::string source = PickSource(), target = PickPath();
    bool safe = Chance(50);
    const std::string from = Spell(source), to = Spell(target);
    Note(std::string(safe ? "SafeCopyFile " : "CopyFile ") + from + " -> " + to);
    int expected = 0;
    if (!model_.IsDir(ParentOf(source))) {
      expected = 3;
    } else if (model_.IsDir(source)) {
      expected = 5;
    } else if (!model_.IsFile(source)) {
      expected = 2;
    } else if (source == target) {
      expected = -1;  // never onto its own source
    } else {
      ModelFile copied = model_.files[source];
      expected = safe ? ModelSafeCopy(target, copied.bytes, copied.stamp)
                      : ModelCopy(target, copied.bytes, copied.stamp);
    }
    int got = safe ? SafeCopyFile(from, to) : CopyFile(from, to);
    Expect(got, expected);
  }

  // What one write of a text file brings, at `size` bytes into it.
  std::string PickText(std::size_t size, std::uint32_t kind = 10) {
    const std::size_t toBoundary =
        (model_.g.clusterBytes - size % model_.g.clusterBytes) % model_.g.clusterBytes;
    switch (kind < 10 ? kind : Pick(10)) {
      case 0:
        return "";
      case 1:
        return std::string(1, kCtrlZ);
      case 8:
        return RandomText(toBoundary);
      case 9:
        // A Ctrl+Z alone in the last cluster, for an append to take off.
        return RandomText(toBoundary) + kCtrlZ;
      case 2:
        return RandomText(1 + Pick(3 * model_.g.clusterBytes));
      case 3:
        return RandomText(model_.g.clusterBytes - 2);
      default:
        return RandomText(Pick(80));
    }
  }

  void Text() {
    static const char* const kModes[] = {"Output", "Append", "Replace"};
    // Often the file written last again, mostly to go on where it ended.
    const bool again = Chance(30) && model_.IsFile(written_);
    const int mode = again && Chance(60) ? 1 : static_cast<int>(Pick(3));
    const std::string path = again ? written_ : PickPath();
    const std::string dir = ParentOf(path), spelt = Spell(path);
    written_ = path;
    Note(std::string("TextFile ") + kModes[mode] + " " + spelt);
    // The open.
    int expected = 0;
    bool isNew = !model_.Exists(path);
    auto file = model_.files.find(path);
    bool readOnly = file != model_.files.end() && file->second.readOnly;
    if (!model_.IsDir(dir)) {
      expected = kErrPathNotFound;
    } else if (mode == 2) {
      if (isNew && !model_.HasSlot(dir)) {
        expected = dir.empty() ? kErrTooManyFiles : model_.Free() == 0 ? kErrDiskFull : 0;
      }
    } else if (model_.IsDir(path) || readOnly) {
      expected = kErrPathFileAccess;
    } else if (isNew && !ValidName(LeafOf(path))) {
      expected = kErrBadFileName;
    } else if (isNew) {
      expected = model_.SlotCode(model_.TakeSlot(dir));
      if (expected == 0) model_.files[path] = {};
    } else if (mode == 0) {
      if (!file->second.bytes.empty()) file->second = {};  // emptied just now
    } else {
      // Appending starts a line of its own, and a Ctrl+Z at the end goes first.
      std::string& bytes = file->second.bytes;
      if (!bytes.empty() && bytes.back() == kCtrlZ) {
        bytes.pop_back();
        file->second.stamp.reset();
        Allow(path);
      }
      if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
        if (model_.RoomAfter(bytes) < 2) {
          expected = kErrDiskFull;
        } else {
          bytes += "\r\n";
          file->second.stamp.reset();
        }
      }
    }
    std::optional<TextFile> text;
    const OpenMode modes[] = {OpenMode::Output, OpenMode::Append, OpenMode::Replace};
    int got = StatementCode([&] { text.emplace(spelt, modes[mode]); });
    Expect(got, expected);
    if (got != 0 || expected != 0) return;
    // The writes: each whole or not at all.
    std::string replacement;
    for (std::uint32_t n = Pick(5); n > 0; --n) {
      const std::size_t size = mode == 2 ? replacement.size() : model_.files[path].bytes.size();
      // The last write sometimes an end of file mark, as old editors left one.
      const bool mark = n == 1 && Chance(25);
      std::string bytes = !mark        ? PickText(size)
                          : Chance(50) ? std::string(1, kCtrlZ)
                                       : PickText(size, 9);
      bool line = !mark && Chance(60);
      std::string written = line ? bytes + "\r\n" : bytes;
      int fails = 0;
      if (mode == 2) {
        std::uint32_t needed = model_.ClustersFor(replacement.size() + written.size());
        if (isNew && !model_.HasSlot(dir)) ++needed;
        if (model_.Free() < needed) {
          fails = kErrDiskFull;
        } else {
          replacement += written;
        }
      } else if (model_.RoomAfter(model_.files[path].bytes) < written.size()) {
        fails = kErrDiskFull;
      } else {
        Allow(path);  // each write whole or not at all
        model_.files[path].bytes += written;
        model_.files[path].stamp.reset();
      }
      Note(std::string(line ? "  WriteLine " : "  Write ") + std::to_string(bytes.size()) +
           " bytes");
      got = StatementCode([&] { line ? text->WriteLine(bytes) : text->Write(bytes); });
      Expect(got, fails);
    }
    if (mode == 2 && Chance(15)) {
      Note("  Discard");
      text->Discard();
      return;
    }
    expected = 0;
    if (mode == 2) {
      if (model_.IsDir(path) || readOnly) {
        expected = kErrPathFileAccess;
      } else if (isNew && !ValidName(LeafOf(path))) {
        expected = kErrBadFileName;
      } else {
        if (isNew) model_.TakeSlot(dir);
        model_.files[path].bytes = replacement;
        model_.files[path].stamp.reset();
      }
    }
    Note("  Close");
    got = StatementCode([&] { text->Close(); });
    Expect(got, expected);
  }

  void KillOne() {
    bool wild = Chance(20);
    std::string dir = PickDir();
    static const char* const kPatterns[] = {"Z*.*", "*.BIN", "F?"};
    std::string path = Join(dir, wild ? kPatterns[Pick(3)] : PickLeaf(dir)), spelt = Spell(path);
    Note("Kill " + spelt);
    int expected = 0;
    std::vector<std::string> doomed;
    if (!model_.IsDir(dir)) {
      expected = kErrPathNotFound;
    } else {
      for (const auto& [file, contents] : model_.files) {
        if (ParentOf(file) == dir && (wild ? Matches(LeafOf(path), LeafOf(file)) : file == path))
          doomed.push_back(file);
      }
      if (doomed.empty()) expected = kErrFileNotFound;
      for (const std::string& file : doomed) {
        if (model_.files[file].readOnly) expected = kErrPathFileAccess;
      }
    }
    if (expected == 0) {
      for (const std::string& file : doomed) model_.files.erase(file);
    }
    Expect(StatementCode([&] { Kill(spelt); }), expected);
  }

  void Rename() {
    std::string from = PickSource();
    std::string to = Chance(50) ? Join(ParentOf(from), PickLeaf(ParentOf(from))) : PickPath();
    const std::string spelt = Spell(from), spelt2 = Spell(to);
    Note("Name " + spelt + " -> " + spelt2);
    const std::string toDir = ParentOf(to);
    atomic_ = true;  // both names as they were, or both as they are meant to be
    int expected = 0;
    if (!model_.IsDir(ParentOf(from))) {
      expected = kErrPathNotFound;
    } else if (!model_.IsFile(from)) {
      expected = kErrFileNotFound;
    } else if (!model_.IsDir(toDir)) {
      expected = kErrPathNotFound;
    } else if (from == to) {
    } else if (model_.IsDir(to) || (model_.IsFile(to) && model_.files[to].readOnly)) {
      expected = kErrPathFileAccess;
    } else if (!model_.IsFile(to) && !ValidName(LeafOf(to))) {
      expected = kErrBadFileName;
    } else {
      if (!model_.IsFile(to) && toDir != ParentOf(from))
        expected = model_.SlotCode(model_.TakeSlot(toDir));
      if (expected == 0) {
        ModelFile moved = model_.files[from];
        model_.files.erase(from);
        model_.files[to] = moved;
      }
    }
    Expect(StatementCode([&] { Name(spelt, spelt2); }), expected);
  }

  void MakeDir() {
    std::string path = PickPath(true), dir = ParentOf(path), spelt = Spell(path);
    Note("MkDir " + spelt);
    int expected = 0;
    if (!model_.IsDir(dir)) {
      expected = kErrPathNotFound;
    } else if (model_.Exists(path)) {
      expected = kErrPathFileAccess;
    } else if (!ValidName(LeafOf(path))) {
      expected = kErrBadFileName;
    } else if (model_.Free() == 0) {
      expected = kErrDiskFull;
    } else {
      expected = model_.SlotCode(model_.TakeSlot(dir));
      if (expected == 0 && model_.Free() == 0) expected = kErrDiskFull;  // a grown folder stays
      if (expected == 0) model_.dirs[path] = 1;
    }
    Expect(StatementCode([&] { MkDir(spelt); }), expected);
  }

  // Many small files into one folder: the root fills, a folder grows past a cluster.
  void Fill() {
    std::string dir = Chance(40) ? "" : OneOf(Dirs());
    filled_ = dir;
    std::string bytes = Chance(70) ? "" : RandomBytes(1 + Pick(model_.g.clusterBytes));
    HostSource(bytes);
    // Mostly up to the folder's last free slot, or a little past it.
    int slots = dir.empty() ? model_.g.rootEntries
                            : static_cast<int>(model_.dirs[dir] * model_.g.clusterBytes / 32) - 2;
    int room = slots - static_cast<int>(model_.Names(dir).size());
    int count = Chance(40)   ? room
                : Chance(50) ? room + static_cast<int>(Pick(4))
                             : static_cast<int>(Pick(static_cast<std::uint32_t>(slots) + 10));
    Note("Fill " + Dos(dir) + " with " + std::to_string(count) + " files of " +
         std::to_string(bytes.size()) + " bytes");
    // Once a host call has failed, the rest would follow from a state the model does not
    // know yet.
    for (int i = 0, failed = 0;
         i < count && failed < 3 && !HasFailure() && !(armed_ && sys::FaultStruck()); ++i) {
      std::string target = Join(dir, "Z" + std::to_string(i));
      if (model_.Exists(target)) continue;
      int expected = ModelCopy(target, bytes, sourceStamp_);
      failed = expected == 0 ? 0 : failed + 1;
      Expect(CopyFile("C:\\SRC.BIN", Dos(target)), expected, target);
    }
  }

  // ---- Checks ------------------------------------------------------------------------

  // The space and root entries the program reports: every step.
  void CheckSpace() {
    std::uint16_t free = 0, total = 0, bytes = 0, sectors = 0;
    DiskFreeSpace("A", free, total, bytes, sectors);
    EXPECT_EQ(free, model_.Free());
    EXPECT_EQ(total, model_.g.clusters);
    EXPECT_EQ(std::uint32_t{bytes} * sectors, model_.g.clusterBytes);
    EXPECT_EQ(FreeEntries("A:\\"),
              model_.g.rootEntries - static_cast<int>(model_.Names("").size()));
  }

  // What a search finds, "." and ".." left out: name -> size and attributes.
  using Finds = std::map<std::string, std::pair<std::uint32_t, int>>;
  Finds Found(const std::string& pattern, int mask) {
    Finds found;
    for (int code = FindFirst(pattern, mask); code == 0; code = FindNext()) {
      std::uint16_t low = 0, high = 0;
      FoundSize(low, high);
      EXPECT_EQ(FoundIsDirectory(), (FoundAttribute() & kAttrDirectory) != 0);
      if (FoundName() != "." && FoundName() != "..")
        found[FoundName()] = {low | (std::uint32_t{high} << 16), FoundAttribute()};
    }
    return found;
  }
  // What the model says the search should find: every file was written through DOS
  // (archive), some made read-only by the tools.
  Finds Listed(const std::string& dir, const std::string& pattern, bool withFolders) {
    Finds listed;
    for (const std::string& name : model_.Names(dir)) {
      std::string path = Join(dir, name);
      if (!Matches(pattern, name)) continue;
      if (model_.IsDir(path)) {
        if (withFolders) listed[name] = {0, kAttrDirectory};
      } else {
        const ModelFile& file = model_.files[path];
        listed[name] = {static_cast<std::uint32_t>(file.bytes.size()),
                        kAttrArchive | (file.readOnly ? kAttrReadOnly : 0)};
      }
    }
    return listed;
  }

  // What the program's own reads find: searches, tests, the bytes.
  void ReadBack() {
    for (const std::string& dir : Dirs()) {
      SCOPED_TRACE("folder " + Dos(dir));
      EXPECT_EQ(DirExists(Dos(dir)), -1);
      EXPECT_EQ(FreeEntries(Dos(dir)),
                dir.empty() ? model_.g.rootEntries - static_cast<int>(model_.Names("").size())
                            : kEntriesUnbounded);
      // Everything, and the files of a pattern: names, sizes, attributes.
      static const char* const kPatterns[] = {"*.BIN", "F?.*", "Z1*", "*", "?0.TXT"};
      const std::string pattern = kPatterns[Pick(5)];
      EXPECT_EQ(Found(Dos(Join(dir, "*.*")), kAttrDirectory), Listed(dir, "*.*", true));
      EXPECT_EQ(Found(Dos(Join(dir, pattern)), 0), Listed(dir, pattern, false)) << pattern;
      // A folder and a missing file are no files to read.
      EXPECT_EQ(FileExists(Dos(dir)), 0);
      EXPECT_EQ(FileExists(Dos(Join(dir, "NOPE.XYZ"))), 0);
      int month = 0, day = 0, year = 0;
      FileDate(Dos(Join(dir, "NOPE.XYZ")), month, day, year);
      EXPECT_EQ(month, -1);
      EXPECT_EQ(StatementCode([&] { TextFile(Dos(Join(dir, "NOPE.XYZ")), OpenMode::Input); }),
                kErrFileNotFound);
      if (!dir.empty()) {
        FileDate(Dos(dir), month, day, year);
        EXPECT_EQ(month, -1);
        EXPECT_EQ(StatementCode([&] { TextFile(Dos(dir), OpenMode::Input); }), kErrPathFileAccess);
        EXPECT_EQ(CopyFile(Dos(dir), "C:\\BACK.BIN"), 5);
      }
    }
    for (const auto& [path, file] : model_.files) {
      SCOPED_TRACE("file " + Dos(path));
      EXPECT_EQ(FileExists(Dos(path)), -1);
      int month = -1, day = 0, year = 0;
      FileDate(Dos(path), month, day, year);
      EXPECT_TRUE(month >= 1 && month <= 12) << month;
      ASSERT_EQ(CopyFile(Dos(path), "C:\\BACK.BIN"), 0);
      EXPECT_TRUE(HostBytes(Host("c/BACK.BIN")) == file.bytes);
      if (file.stamp.has_value()) {
        std::tm local{};
        localtime_r(&*file.stamp, &local);
        EXPECT_EQ(year * 10000 + month * 100 + day,
                  (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
        struct stat st {};
        ASSERT_EQ(::stat(Host("c/BACK.BIN").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, *file.stamp);
      }
    }
    // Lines as a text file reads them, the same as from a fixed disk's copy.
    std::vector<std::string> small;
    for (const auto& [path, file] : model_.files) {
      if (file.bytes.size() <= 65536) small.push_back(path);
    }
    for (int n = 0; n < 2 && !small.empty(); ++n) {
      std::string path = OneOf(small);
      SCOPED_TRACE("lines of " + Dos(path));
      MakeFileWith("c/REF.BIN", model_.files[path].bytes);
      bool wholeA = false, wholeC = false;
      EXPECT_EQ(Lines(Dos(path), wholeA), Lines("C:\\REF.BIN", wholeC));
      EXPECT_EQ(wholeA, wholeC);
    }
    CheckSpace();
  }
  static std::string HostBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  std::vector<std::string> Lines(const std::string& path, bool& whole) {
    TextFile in(path, OpenMode::Input);
    std::vector<std::string> lines;
    while (!in.Eof()) lines.push_back(in.ReadLine());
    whole = in.ReadWhole();
    return lines;
  }

  // The disk out of the drive, judged by the tools; sometimes a file made read-only or
  // writable again by them, as another system would.
  void Judge() {
    EjectDisk('A');
    const std::string image = Image();
    testing::FsckReport fsck = testing::Fsck(image);
    if (faulted_) {
      // Failed writes may have left clusters that no file owns, and a folder grown in
      // the program's FAT only.
      EXPECT_TRUE(testing::OnlyLostClusters(fsck.findings))
          << ::testing::PrintToString(fsck.findings);
      const std::string bytes = Contents(image);
      FatDisk disk(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false);
      // The tools count what no file owns as free.
      EXPECT_EQ(fsck.usedClusters, TakeClustersOf(disk));
    } else {
      EXPECT_EQ(fsck.findings, std::vector<std::string>{});
      EXPECT_EQ(fsck.usedClusters, static_cast<long>(model_.g.clusters - model_.Free()));
    }
    EXPECT_EQ(fsck.totalClusters, static_cast<long>(model_.g.clusters));
    // Everything the disk holds, as mcopy takes it out: the model's files and folders.
    const fs::path out = Host("out");
    EXPECT_TRUE(testing::McopyTreeOut(image, out.string()));
    std::map<std::string, std::string> files;
    std::vector<std::string> dirs{""};
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out)) {
      std::string path = e.path().lexically_relative(out).string();
      std::replace(path.begin(), path.end(), '/', '\\');
      if (e.is_directory()) {
        dirs.push_back(path);
      } else {
        files[path] = HostBytes(e.path());
      }
    }
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ(dirs, Dirs());
    std::vector<std::string> gotFiles;
    for (const auto& [path, bytes] : files) {
      gotFiles.push_back(path);
      auto file = model_.files.find(path);
      EXPECT_TRUE(file == model_.files.end() || file->second.bytes == bytes) << Tools(path);
    }
    EXPECT_EQ(gotFiles, Files());
    for (const std::string& dir : Dirs()) {
      std::vector<std::string> listed = MdirNames(image, Tools(dir));
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(listed, model_.Names(dir)) << Tools(dir);
    }
    if (!model_.files.empty() && Chance(60)) {
      std::string path = OneOf(Files());
      ModelFile& file = model_.files[path];
      file.readOnly = !file.readOnly;
      Note(std::string("mattrib ") + (file.readOnly ? "+r " : "-r ") + Tools(path));
      EXPECT_EQ(Shell("mattrib -i " + Quoted(image) + (file.readOnly ? " +r " : " -r ") +
                      Quoted(Tools(path)))
                    .status,
                0);
    }
    if (Chance(40)) Foreign(image);
    InsertDisk('A', 1);
  }

  // Another system changes the disk while it is out of the drive: mtools makes a file or
  // a folder, or deletes a file. Only where there is room to spare, so that the tools
  // never meet a full disk.
  void Foreign(const std::string& image) {
    const std::string dir = OneOf(Dirs()), in = "-i " + Quoted(image) + " ";
    const std::uint32_t kind = Pick(3);
    if (kind == 2) {
      std::vector<std::string> writable;
      for (const auto& [path, file] : model_.files) {
        if (!file.readOnly) writable.push_back(path);
      }
      if (writable.empty()) return;
      std::string path = OneOf(writable);
      Note("mdel " + Tools(path));
      EXPECT_TRUE(testing::Mdel(image, Tools(path)));
      model_.files.erase(path);
      return;
    }
    if (!model_.HasSlot(dir) || model_.Free() < 4) return;
    std::string path = Join(dir, "M" + std::to_string(++foreign_) + (kind == 0 ? ".DAT" : ""));
    if (model_.Exists(path)) return;
    if (kind == 1) {
      Note("mmd " + Tools(path));
      EXPECT_EQ(Shell("mmd " + in + Quoted(Tools(path))).status, 0);
      model_.dirs[path] = 1;
      return;
    }
    std::string bytes = RandomBytes(Pick((model_.Free() - 2) * model_.g.clusterBytes));
    HostSource(bytes);
    Note("mcopy -m (" + std::to_string(bytes.size()) + " bytes) " + Tools(path));
    EXPECT_EQ(
        Shell("mcopy -m " + in + Quoted(Host("c/SRC.BIN").string()) + " " + Quoted(Tools(path)))
            .status,
        0);
    model_.files[path] = {bytes, false, sourceStamp_};
  }

  // The kinds of step, by their share of the steps.
  static constexpr int kKinds = 10;
  int PickKind() {
    static constexpr std::uint32_t kUpTo[kKinds] = {16, 28, 30, 40, 56, 70, 82, 92, 96, 100};
    std::uint32_t r = Pick(100);
    int kind = 0;
    while (r >= kUpTo[kind]) ++kind;
    return kind;
  }
  void Run(int kind) {
    switch (kind) {
      case 0:
      case 1:
      case 2:
        return CopyIn(kind);
      case 3:
        return CopyWithin();
      case 4:
        return Text();
      case 5:
        return KillOne();
      case 6:
        return Rename();
      case 7:
        return MakeDir();
      case 8:
        return Fill();
      default:
        return KillAll();
    }
  }
  void Step() { Run(PickKind()); }

  // Files gone in bulk, so that the disk fills and empties again.
  void KillAll() {
    std::string dir = OneOf(Dirs()), spelt = Spell(Join(dir, "*.*"));
    Note("Kill " + spelt);
    int expected = kErrFileNotFound;
    std::vector<std::string> doomed;
    for (const auto& [path, file] : model_.files) {
      if (ParentOf(path) != dir) continue;
      doomed.push_back(path);
      expected = expected == kErrFileNotFound ? 0 : expected;
      if (file.readOnly) expected = kErrPathFileAccess;
    }
    if (expected == 0) {
      for (const std::string& path : doomed) model_.files.erase(path);
    }
    Expect(StatementCode([&] { Kill(spelt); }), expected);
  }

  // ---- Failing host calls ------------------------------------------------------------

  // A result the model foresaw. Once a host call of the step has failed, any failure
  // will do; what the calls left is judged by Settle.
  void Expect(int got, int expected, const std::string& what = "") {
    const std::string& call = what.empty() ? history_.back() : what;
    if (!armed_ || !sys::FaultStruck()) {
      EXPECT_EQ(got, expected) << call;
      return;
    }
    if (got != 0) reportedFailure_ = true;
    EXPECT_TRUE(got != 0 || expected == 0)
        << call << ": done, where the model foresaw " << expected;
  }

  // What a path may hold after a failed call besides what it held before and what the
  // call was to leave: the model's state of it now (a step between), or with `prefix`
  // the start of those bytes that a copy's steps wrote before it stopped.
  struct Outcome {
    std::optional<ModelFile> file;
    bool prefix = false;
  };
  void Allow(const std::string& path, bool prefix = false) {
    if (!armed_) return;
    auto file = model_.files.find(path);
    allowed_[path].push_back(
        {file == model_.files.end() ? std::nullopt : std::optional<ModelFile>(file->second),
         prefix});
  }

  static constexpr std::size_t kCopyStep = 64 * 1024;  // what a copy to an image writes at once
  static bool Holds(const Outcome& outcome, const std::optional<std::string>& bytes) {
    if (!outcome.file.has_value() || !bytes.has_value()) return !outcome.file && !bytes;
    if (outcome.file->bytes == *bytes) return true;
    return outcome.prefix && bytes->size() % kCopyStep == 0 &&
           outcome.file->bytes.compare(0, bytes->size(), *bytes) == 0;
  }
  static std::optional<ModelFile> StateIn(const Model& model, const std::string& path) {
    auto file = model.files.find(path);
    return file == model.files.end() ? std::nullopt : std::optional<ModelFile>(file->second);
  }

  // The program's view of the disk: every folder, every file's bytes.
  struct SeenFile {
    std::string bytes;
    bool readOnly = false;
  };
  struct Seen {
    std::map<std::string, SeenFile> files;
    std::set<std::string> dirs;
  };
  Seen Observe() {
    Seen seen;
    std::vector<std::string> pending{""};
    try {
      while (!pending.empty()) {
        const std::string dir = pending.back();
        pending.pop_back();
        seen.dirs.insert(dir);
        for (const auto& [name, found] : Found(Dos(Join(dir, "*.*")), kAttrDirectory)) {
          const std::string path = Join(dir, name);
          if ((found.second & kAttrDirectory) != 0) {
            pending.push_back(path);
          } else if (CopyFile(Dos(path), "C:\\BACK.BIN") != 0) {
            ADD_FAILURE() << Dos(path) << " cannot be read after the failure";
          } else {
            seen.files[path] = {HostBytes(Host("c/BACK.BIN")), (found.second & kAttrReadOnly) != 0};
          }
        }
      }
    } catch (const CriticalError& failure) {
      ADD_FAILURE() << "the disk cannot be read after the failure: " << failure.what();
    }
    return seen;
  }

  // The clusters of a folder as a disk's FAT has them (0 for the root, or a folder that
  // is not there).
  static std::uint32_t ClustersOfDir(FatDisk& disk, const std::string& dir) {
    FatDir at;
    std::istringstream parts(dir);
    for (std::string part; !dir.empty() && std::getline(parts, part, '\\');) {
      std::optional<FatEntry> entry = LookUp(disk, at, part);
      if (!entry || !entry->IsDirectory()) return 0;
      at = DirOf(disk, *entry);
    }
    return at.cluster == 0 ? 0 : static_cast<std::uint32_t>(disk.Chain(at.cluster).size());
  }
  // The folders' clusters as this disk has them, and the clusters that no file owns;
  // the clusters that files and folders own.
  long TakeClustersOf(FatDisk& disk) {
    for (auto& [dir, clusters] : model_.dirs) clusters = ClustersOfDir(disk, dir);
    model_.lost = 0;
    const long used = static_cast<long>(model_.g.clusters - model_.Free());
    const long usedOnDisk = static_cast<long>(model_.g.clusters - disk.FreeClusters());
    EXPECT_GE(usedOnDisk, used) << "clusters that files own are counted free";
    if (usedOnDisk >= used) model_.lost = static_cast<std::uint32_t>(usedOnDisk - used);
    return used;
  }

  // After a step cut short by a failed host call: what the program now sees must be
  // what the step's calls may leave (each target as it was, as meant, or a state the
  // step allowed between; every other file as it was; a call reported done, done), and
  // the model takes it.
  void Settle() {
    const Seen seen = Observe();
    std::set<std::string> paths;
    for (const Model* m : {&before_, &model_}) {
      for (const auto& [path, file] : m->files) paths.insert(path);
    }
    for (const auto& [path, file] : seen.files) paths.insert(path);
    std::size_t targets = 0, kept = 0, done = 0;
    Model next = model_;
    next.files.clear();
    for (const std::string& path : paths) {
      SCOPED_TRACE("after the failure, " + Dos(path));
      auto it = seen.files.find(path);
      const std::optional<std::string> got =
          it == seen.files.end() ? std::nullopt : std::optional<std::string>(it->second.bytes);
      const Outcome was{StateIn(before_, path)}, meant{StateIn(model_, path)};
      const bool targeted =
          allowed_.count(path) != 0 || was.file.has_value() != meant.file.has_value() ||
          (was.file &&
           (was.file->bytes != meant.file->bytes || was.file->readOnly != meant.file->readOnly));
      std::vector<Outcome> outcomes{was, meant};
      if (targeted) {
        const auto& between = allowed_[path];
        outcomes.insert(outcomes.end(), between.begin(), between.end());
        ++targets;
        kept += Holds(was, got) ? 1 : 0;
        done += Holds(meant, got) ? 1 : 0;
        EXPECT_TRUE(std::any_of(outcomes.begin(), outcomes.end(),
                                [&](const Outcome& o) { return Holds(o, got); }))
            << "holds " << (got ? std::to_string(got->size()) + " bytes" : "nothing");
        if (!reportedFailure_) {
          EXPECT_TRUE(Holds(meant, got)) << "the calls were reported done";
        }
      } else {
        EXPECT_TRUE(Holds(was, got)) << "a file the call did not target changed";
        if (got && was.file) {
          EXPECT_EQ(it->second.readOnly, was.file->readOnly);
        }
      }
      if (!got) continue;
      // Its time is known when every state of these bytes has the same, and the call did
      // not stop on the way (what it had written is closed with the time it stopped).
      ModelFile file{*got, it->second.readOnly, std::nullopt};
      bool first = true, oneStamp = !targeted || !reportedFailure_;
      for (const Outcome& o : outcomes) {
        if (!o.file || o.file->bytes != *got) continue;
        if (first) file.stamp = o.file->stamp;
        oneStamp = oneStamp && (first || file.stamp == o.file->stamp);
        first = false;
      }
      if (!oneStamp) file.stamp.reset();
      next.files[path] = file;
    }
    if (atomic_) {
      EXPECT_TRUE(kept == targets || done == targets) << "the call was done in part";
    }
    std::set<std::string> dirs;
    for (const Model* m : {&before_, &model_}) {
      for (const auto& [dir, clusters] : m->dirs) dirs.insert(dir);
    }
    dirs.insert(seen.dirs.begin(), seen.dirs.end());
    next.dirs.clear();
    for (const std::string& dir : dirs) {
      const bool was = before_.IsDir(dir), meant = model_.IsDir(dir), got = seen.dirs.count(dir);
      if (was == meant || !reportedFailure_) {
        EXPECT_EQ(got, meant) << "folder " << Dos(dir);
      }
      if (got) next.dirs[dir] = 0;
    }
    model_ = next;
    ImageLocated where;
    LocateOnImage(Dos("X"), where);
    if (where.disk == nullptr) return;
    TakeClustersOf(*where.disk);
    // The program's FAT may differ from the disk's only by clusters it has freed (the
    // next FAT write frees them there): one it counts taken that the disk has free, or
    // linked otherwise, would lose what is put in it.
    const std::string bytes = Contents(Image());
    FatDisk onDisk(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false);
    for (std::uint16_t c = 2; c <= onDisk.Layout().LastCluster(); ++c) {
      const std::uint16_t live = where.disk->Next(c);
      if (live != 0 && live != onDisk.Next(c)) {
        ADD_FAILURE() << "cluster " << c << " is " << live << " in the program's FAT, "
                      << onDisk.Next(c) << " on the disk";
        break;
      }
    }
  }

  std::mt19937 faultRandom_;
  bool armed_ = false;            // a host call of this step is to fail
  bool faulted_ = false;          // one has in this run: lost clusters are no fault
  bool reportedFailure_ = false;  // a call of the step reported a failure
  bool atomic_ = false;           // the step's targets change all together or not at all
  bool judgeNow_ = false;
  int faultsStruck_ = 0;
  Model before_{};
  std::map<std::string, std::vector<Outcome>> allowed_;
  std::uint64_t callsOf_[kKinds] = {};  // the most host calls a step of each kind made

  // A step in which, now and then, one host call fails once, with an error of a failing
  // disk, a full one, a write-protected one, a pulled one, or a signal. The run goes on
  // on the same disk; sometimes the disk is taken out and judged at once.
  void StepWithFault() {
    static constexpr int kErrors[] = {EIO, ENOSPC, EROFS, ENOMEDIUM, EINTR};
    const int kind = PickKind();
    const std::uint64_t start = sys::Calls();
    armed_ = faultRandom_() % 100 < 30;
    const std::uint64_t n = 1 + faultRandom_() % (callsOf_[kind] + 4);
    const int error = kErrors[faultRandom_() % std::size(kErrors)];
    if (armed_) {
      before_ = model_;
      allowed_.clear();
      reportedFailure_ = false;
      sys::FailCall(n, error);
    }
    atomic_ = false;
    try {
      Run(kind);
    } catch (const CriticalError& failure) {
      reportedFailure_ = true;
      Note("  critical error " + std::to_string(failure.code));
      if (!armed_ || !sys::FaultStruck()) ADD_FAILURE() << "critical error " << failure.what();
    }
    const bool struck = armed_ && sys::FaultStruck();
    sys::FailCall(0, 0);
    armed_ = false;
    if (!struck) {
      callsOf_[kind] = std::max(callsOf_[kind], sys::Calls() - start);
      return;
    }
    ++faultsStruck_;
    faulted_ = true;
    Note("  host call " + std::to_string(n) + " failed: " + std::strerror(error));
    Settle();
    judgeNow_ = faultRandom_() % 100 < 30;
  }

  void RunSteps(bool faults) {
    const Geometry& g = GetParam().geometry;
    random_.seed(GetParam().seed);
    faultRandom_.seed(GetParam().seed * 7919u + 1);
    model_.g = g;
    MountImages(g.sizeKB);
    SelectDrive("A");
    CheckSpace();
    for (step_ = 1; step_ <= kSteps && !HasFailure(); ++step_) {
      faults ? StepWithFault() : Step();
      if (!HasFailure()) CheckSpace();
      if (!HasFailure() && (step_ % kJudgeEvery == 0 || step_ == kSteps || judgeNow_)) {
        judgeNow_ = false;
        Judge();
        ReadBack();
      }
    }
  }

  // The steps, then the drive mounted afresh, which must read what the model says.
  void RunAndReadAfresh(bool faults) {
    try {
      RunSteps(faults);
      if (!HasFailure()) {
        MountImages(GetParam().geometry.sizeKB);
        SelectDrive("A");
        ReadBack();
      }
    } catch (const DosFailure& failure) {
      sys::FailCall(0, 0);
      ADD_FAILURE() << "DOS failure " << failure.code << ": " << failure.what();
    }
    if (HasFailure()) {
      ADD_FAILURE() << "the calls of seed " << GetParam().seed << ":\n" << History();
    }
  }
};

TEST_P(ImagePropertyTest, EveryCallDoesWhatTheModelSaysAndTheDiskStaysClean) {
  RunAndReadAfresh(false);
}

std::string CaseName(const ::testing::TestParamInfo<PropertyCase>& info) {
  return std::to_string(info.param.geometry.sizeKB) + "KB_seed" + std::to_string(info.param.seed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ImagePropertyTest, ::testing::ValuesIn(Cases(kSeedCount)),
                         CaseName);

// The same runs with, at random steps, one host call inside a DOS call failing once.
class ImageFaultPropertyTest : public ImagePropertyTest {};

TEST_P(ImageFaultPropertyTest, AFailedCallLeavesWhatItsCallsMayAndTheRunGoesOnOnTheSameDisk) {
  RunAndReadAfresh(true);
  std::printf("%d KB, seed %u: %d host calls failed\n", GetParam().geometry.sizeKB, GetParam().seed,
              faultsStruck_);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ImageFaultPropertyTest, ::testing::ValuesIn(Cases(kFaultSeedCount)),
                         CaseName);

}  // namespace
}  // namespace corvane

#pragma once
// What the DOS layer keeps for the whole run: drives, current drive and directories,
// the directory listings it has read and the host's notices of their changes, the
// search record.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "dos/folder_entries.h"
#include "dos/host_io.h"

namespace corvane {

class FatDisk;

// A change the program made to a folder's entries, whose notice from the host is still
// to come: the notice's event bit (IN_CREATE, IN_DELETE, IN_MOVED_FROM, IN_MOVED_TO)
// and the host name.
struct OwnChange {
  std::uint32_t event = 0;
  std::string hostName;
};

using FolderKey = std::pair<std::uint64_t, std::uint64_t>;  // device and inode
struct FolderKeyHash {
  std::size_t operator()(const FolderKey& key) const {
    return std::hash<std::uint64_t>{}(key.second * 0x9E3779B97F4A7C15ULL ^ key.first);
  }
};

// A host folder's visible entries, sorted by DOS name, with what tells whether the
// folder changed since it was read.
//
// A listing is known to be current in one of two ways. Watched (watch >= 0): the host
// sends a notice of every change to the folder's entries; a notice of a change the
// program did not make itself marks the listing stale, and so does its leaving the
// cache. Otherwise it is checked against the folder's change times at every use.
// The subfolders opened through a listing, by DOS name: a few at most, so in a small
// sorted vector. Each keeps the host name it was opened under and the listing's count of
// edits then: while that count is unchanged, the name still shows that host entry.
struct Subfolder {
  std::string dosName;
  FolderKey key;
  std::string hostName;
  std::uint32_t edits = 0;
};

class Subfolders {
  template <class Vector>
  static auto Seek(Vector& byName, const std::string& dosName) {
    return std::lower_bound(byName.begin(), byName.end(), dosName,
                            [](const Subfolder& a, const std::string& b) { return a.dosName < b; });
  }
  std::vector<Subfolder> byName_;

 public:
  void Note(Subfolder subfolder) {
    auto it = Seek(byName_, subfolder.dosName);
    if (it != byName_.end() && it->dosName == subfolder.dosName) {
      *it = std::move(subfolder);
    } else {
      byName_.insert(it, std::move(subfolder));
    }
  }
  const Subfolder* Find(const std::string& dosName) const {
    auto it = Seek(byName_, dosName);
    return it != byName_.end() && it->dosName == dosName ? &*it : nullptr;
  }
  std::size_t size() const { return byName_.size(); }
};

struct Listing {
  FolderEntries entries;
  FolderKey key;
  int watch = -1;
  // In the order the program made them; a vector, as it is empty nearly always and a
  // listing is kept for every folder of a tree.
  std::uint32_t ownChangesSeen = 0;  // those of them whose notices came
  std::vector<OwnChange> ownChanges;
  bool stale = false;
  bool trusted = false;     // unwatched: false when the folder changed too close to the reading
  std::uint32_t edits = 0;  // the program's own changes made to the entries in place
  timespec mtime{};
  timespec ctime{};
  // The subfolders opened through the listing, by DOS name: while the listing is
  // current, each name still leads to that folder.
  mutable Subfolders subfolders;
  // The aliases of the entries shown under their plain names, by which they are still
  // reached: an alias recorded while a clashing name was there. Made when first needed;
  // dropped whenever the entries change.
  mutable std::shared_ptr<const std::map<std::string, std::string>> ownAliases;
  // The entry shown under dosName, or the one whose own alias it is.
  std::optional<DirEntry> Find(const std::string& dosName) const;
};

// An open host folder and what identifies it on the host.
struct HostFolder {
  Fd fd;
  FolderKey key;
  mutable bool read = false;  // its entries were read once: read again from the start
  int Get() const { return fd.Get(); }
};
using FolderFd = std::shared_ptr<const HostFolder>;

// One open folder of the path last resolved on a drive, kept so that the next path
// through the same folders opens none of them again. A folder's child is reused only
// while the listing it was found in is still current.
struct FolderLink {
  FolderFd folder;
  std::string dosName;                     // as its parent lists it ("" for the root)
  std::shared_ptr<const Listing> listing;  // the listing the next link was found in
};

// A folder that left the chain, kept open a while: the next path through it opens it
// again only when the listing it was found in is no longer current.
struct SpareLink {
  std::weak_ptr<const Listing> foundIn;
  FolderLink link;
};

// The folders that left a drive's chain, found by the DOS name they were found under:
// a restore may keep hundreds, and a walk through thousands of folders adds one and
// drops the oldest at every step. So they sit in one array, with the names' hashes and
// the order they came in beside them: a lookup or an eviction is one pass over a few
// kilobytes, and nothing is allocated once the array has grown.
class SpareLinks {
 public:
  std::size_t size() const { return links_.size(); }
  void clear();
  // Adds the spare as the most recent one; the oldest go past the bound.
  void PushFront(SpareLink spare);
  // Takes the spare found under `dosName` in `listing`, which must still be current.
  bool Take(const std::string& dosName, const std::shared_ptr<const Listing>& listing,
            FolderLink& out);

 private:
  void Remove(std::size_t at);
  std::vector<SpareLink> links_;
  std::vector<std::size_t> hashes_;      // of each one's DOS name
  std::vector<std::uint64_t> arrivals_;  // when each came: the smallest is the oldest
  std::uint64_t arrived_ = 0;
  std::size_t most_ = 0;  // how many are kept at most; 0: to be asked of the host
};

struct DosDrive {
  DriveSpec spec;
  std::string hostRoot;           // canonical host folder (floppies: the folder of disks)
  std::vector<std::string> cwd;   // current directory, DOS names below the root
  int disk = 0;                   // floppies: the disk in the drive, 0 = none
  int lastDisk = 0;               // floppies: the disk inserted last
  std::uint64_t diskChanges = 0;  // floppies: disks put in or taken out since mounting
  std::vector<FolderLink> chain;  // the root first; cleared when the disk changes
  int chainDisk = 0;
  SpareLinks spares;               // cleared with the chain
  std::shared_ptr<FatDisk> image;  // image drives: the disk in the drive, once opened
  int unflushed = 0;            // image drives: the error of a flush that failed, until it is told
  bool namelessScratch = true;  // false once the host refused a file without a name
};

// One entry found by a directory search. What the folder's listing tells (name, kind,
// hidden) comes with it; a file's size and read-only bit are read from the host when
// first asked for, so that a walk that only looks at names and kinds reads no status.
struct FoundEntry {
  std::string name;
  std::string hostName;  // "" for "." and ".."
  std::uint8_t attribute = 0;
  std::uint32_t size = 0;
  bool statusRead = true;  // false while the size and read-only bit are still to be read
};

// A folder on the way to another, with the listing that showed the next name on the way.
struct WayFolder {
  FolderFd folder;
  std::shared_ptr<const Listing> listing;
};

// The folder a search ran in, and the listing its entries came from, as it was then.
struct SearchFolder {
  FolderFd folder;
  char drive = 0;
  int disk = 0;
  std::vector<std::string> parts;  // DOS names below the root
  std::shared_ptr<const Listing> listing;
  std::uint32_t edits = 0;
  // While their listings are current, the parts still lead to the folder; not kept on a
  // floppy or for a folder deeper than the drive keeps open.
  std::optional<std::vector<WayFolder>> way;
};

struct SearchRecord {
  std::vector<FoundEntry> matches;  // what the running search has still to return
  std::size_t next = 0;
  std::shared_ptr<const SearchFolder> folder;  // the folder the matches are in
  FoundEntry found;                            // the entry found last
  std::shared_ptr<const SearchFolder> foundFolder;
};

// The named scratch files the run has on disk, noted in a journal of the run's own
// (locked while it runs) before each is made, so that the next start can remove those
// a killed run left (scratch.cpp).
struct ScratchJournal {
  std::string folder;                          // the host folder of the journals; "" keeps none
  std::shared_ptr<Fd> file;                    // this run's journal, made when first needed
  std::map<std::uint64_t, std::string> notes;  // host paths by note number
  std::uint64_t nextNote = 1;
};

// A file appended to and closed, kept open for the next append (kept_append.cpp).
struct KeptAppend {
  Fd fd;
  FolderKey folder;
  std::weak_ptr<const Listing> listing;  // the one it was found in
  std::string hostName;
  std::uint64_t size = 0;  // its size after the program's last write
  char lastWritten = '\0';
};

struct DosState {
  std::vector<DosDrive> drives;  // in mounting order
  char current = 0;              // the current drive letter
  // Listings by (device, inode) of the folder; bounded, checked against the folder's
  // change times at every use. Handed out read-only; brought up to date after the
  // program's own changes.
  std::unordered_map<FolderKey, std::shared_ptr<Listing>, FolderKeyHash> listings;
  std::size_t listedEntries = 0;
  // The host's change notices for the watched listings, all through one descriptor.
  Fd notices;
  bool noticesFailed = false;  // the host gives none: every listing is checked by its times
  // False once the host refused to link an open file without a name by its descriptor.
  bool linkByDescriptor = true;
  // False once the host turned down openat2 (a kernel before 5.6): a file is then never
  // located by its way from the root, which only that call can open.
  bool openBeneath = true;
  std::unordered_map<int, Listing*> watched;      // by watch
  std::map<std::uint64_t, bool> noticesOnDevice;  // whether a file system sends every notice
  // When set, the host raises a signal in the thread noticesReader as a notice comes, so
  // that a call of that thread after none came has nothing to read.
  bool noticesSignalled = false;
  std::thread::id noticesReader;
  // Within one DOS service call the notices are read once.
  int callDepth = 0;
  bool noticesRead = false;
  // How long a folder must have been unchanged for its listing to be kept, on file
  // systems with fine time stamps (tests that look at the cache set it to 0).
  long long settleNs = 20'000'000;
  SearchRecord search;
  ScratchJournal scratch;
  KeptAppend keptAppend;
};

}  // namespace corvane

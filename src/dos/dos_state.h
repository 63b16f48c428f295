#pragma once
// What the DOS layer keeps for the whole run: drives, current drive and directories,
// the directory listings it has read, the search record.
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos.h"

namespace corvane {

// One visible entry of a host folder as DOS shows it.
struct DirEntry {
  std::string dosName;   // upper-case 8.3 name or its NAME~N.EXT alias
  std::string hostName;  // the name on the host
  bool isDir = false;
};

// A host folder's visible entries, sorted by DOS name, with what tells whether the
// folder changed since it was read.
struct Listing {
  std::vector<DirEntry> entries;
  timespec mtime{};
  timespec ctime{};
  bool trusted = false;  // false when the folder changed too close to the reading
  const DirEntry* Find(const std::string& dosName) const;
};

struct DosDrive {
  DriveSpec spec;
  std::string hostRoot;          // canonical host folder (floppies: the folder of disks)
  std::vector<std::string> cwd;  // current directory, DOS names below the root
  int disk = 0;                  // floppies: the disk in the drive, 0 = none
  int lastDisk = 0;              // floppies: the disk inserted last
};

// One entry found by a directory search.
struct FoundEntry {
  std::string name;
  std::uint8_t attribute = 0;
  std::uint32_t size = 0;
};

struct SearchRecord {
  std::vector<FoundEntry> matches;  // what the running search has still to return
  std::size_t next = 0;
  FoundEntry found;  // the entry found last
};

struct DosState {
  std::vector<DosDrive> drives;  // in mounting order
  char current = 0;              // the current drive letter
  // Listings by (device, inode) of the folder; bounded, checked against the folder's
  // change times at every use.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<const Listing>> listings;
  std::size_t listedEntries = 0;
  SearchRecord search;
};

}  // namespace corvane

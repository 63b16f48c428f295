#pragma once
// The world of one trust case: the source files with every version they have had, the
// user's own files, the places that may hold a catalogue and copies, and the checks of
// the two promises over them.
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backup/trust_case.h"

namespace corvane::testing {

inline constexpr int kAbsent = -1;

struct Version {
  std::string bytes;
  std::time_t time = 0;
};

struct Source {
  std::filesystem::path host;  // the host file
  std::string dos;             // its path as the DOS layer shows it
  std::string name;            // its DOS name
  std::vector<Version> versions;
  // What a restore may bring back: one of these versions, or kAbsent for nothing.
  std::set<int> acceptable = {kAbsent};
  // Versions a restore may bring back cut short: a copy replaced in place on a disk that
  // went bad during it, which could be neither finished nor removed.
  std::set<int> cutShort;
};

// A file of the user's that no backup may change.
struct Kept {
  std::filesystem::path host;
  std::string bytes;
  std::time_t time = 0;
};

// A directory that may hold a catalogue and copies.
struct Place {
  std::filesystem::path host;
  std::string dos;  // ending in "\"
  int disk = 0;     // the floppy disk it is on, 0 for a fixed disk
};

struct TrustWorld {
  std::string tag;  // names the case in findings
  std::vector<Source> sources;
  std::vector<Kept> kept;
  std::vector<Place> places;
  std::set<std::string> failedEver;               // paths a failure box named
  std::set<std::filesystem::path> deletedByUser;  // copies the user removed
  bool faultStuck = false;                        // a sticky fault struck: no clean-up was possible
  // Files left where a disk went bad, which no later run can know of.
  std::set<std::filesystem::path> leftByBadDisk;
  TrustFindings* findings = nullptr;

  const Source* SourceOf(const std::string& dos) const;
  void Find(const std::string& kind, const std::string& detail) const;

  // Promise 1: every file of the user's (the sources included) is as it was.
  void CheckKept() const;
  // Promise 2, and no copy or catalogue line that no record accounts for.
  void CheckCatalogues();
  // The tree restored from every place against what may be there.
  void CheckRestored(const std::filesystem::path& root) const;
};

// The whole content of a host file.
std::string HostBytes(const std::filesystem::path& file);
std::time_t HostTime(const std::filesystem::path& file);
// The (path, stored name) records of a catalogue as its lines stand, read leniently.
std::vector<std::pair<std::string, std::string>> HostRecords(const std::filesystem::path& file);

}  // namespace corvane::testing

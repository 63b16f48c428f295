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

// What one backup selects, as its dialog and the filter list give it.
struct Selection {
  std::string mask = "*.*";
  int year = 1980, month = 1, day = 1;  // the save date
  std::set<std::string> excluded;       // directories (DOS paths) the filter list names
  // The starting directory, and the form the filter list must give to exclude it: with
  // the trailing backslash it was typed with.
  std::string start = "C:\\SRC", startFilterPath = "C:\\SRC";
  bool lockOutTemp = false, lockOutBak = false;  // the dialog's two lock-out check boxes
  bool searchAll = true;  // "Search all subdirectories": off, the start's own files alone
};

// Whether a DOS pattern takes a DOS name: 8 and 3 blank-padded fields, '?' any character
// or the padding, '*' the rest of its field; letters without regard to case.
bool MaskMatches(const std::string& mask, const std::string& name);
// Whether the backup selects the source as it stands now (its latest version); with
// `anyDate`, whether it may list it when its date cannot be read.
bool Selects(const Selection& selection, const Source& source, bool anyDate = false);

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
  // Promise 3, for a backup that ended well: every source it selects, but those the user
  // was told of (declined by path, or by name at the too-big question), has a record on
  // some disk of the set that names a copy of its latest version.
  // Gives the number of sources held to it.
  int CheckComplete(const Selection& selection, const std::set<std::string>& declinedPaths,
                    const std::set<std::string>& declinedNames, const std::string& context) const;
  // No source this backup does not select has gained a record since `before` (the
  // records of each path when it began); `struck` when its dates may not have been read.
  void CheckNotTaken(const Selection& selection, const std::map<std::string, int>& before,
                     bool struck) const;
  // The records naming each path, over the catalogues of every place.
  std::map<std::string, int> RecordCounts() const;
  // The tree restored from every place against what may be there.
  void CheckRestored(const std::filesystem::path& root) const;
};

// The whole content of a host file.
std::string HostBytes(const std::filesystem::path& file);
std::time_t HostTime(const std::filesystem::path& file);
// The (path, stored name) records of a catalogue as its lines stand, read leniently.
std::vector<std::pair<std::string, std::string>> HostRecords(const std::filesystem::path& file);

}  // namespace corvane::testing

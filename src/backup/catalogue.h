#pragma once
// The catalogue FileList.CRV beside a backup's copies, and the names of the copies.
// A catalogue is a text file of two-line records, the source's full path and the
// name of its copy in the same directory, each line ended by CR LF; records are only
// ever appended. Copies keep their own name, or when that is taken a generated one,
// F0000001.CVN ... F0032000.CVN.
//
// A backup keeps what it read of a directory's catalogue in memory, in step with the
// records it appends, and reads it again whenever the disk in the drive has changed
// since, so that each file is looked up in the catalogue of the disk it goes to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backup/catalogue_record.h"
#include "backup/line_index.h"

namespace corvane {

inline constexpr int kStoredNameLimit = 32000;

// "F" and n with leading zeros to seven digits, then ".CVN".
std::string GeneratedName(int n);

struct Catalogue {
  std::string dir;  // the directory of the copies, ending in "\": "A:\", "\CRVNTEMP\"
  bool read = false;
  bool exists = false;            // the file was there when read, or has been made since
  bool whole = true;              // what was read is all the file holds
  std::uint64_t diskChanges = 0;  // of the directory's drive, when it was read
  std::vector<std::string> lines;
  // The first record of each path, and every stored name: a record is lines 2k and
  // 2k + 1, so a path is only ever looked for at a record's start.
  LineIndex paths;          // of the lines 2k
  LineIndex storedNames;    // of the lines 2k + 1
  int nextNumber = 1;       // every generated name below this one exists in dir
  bool handlerRan = false;  // a guarded operation on it failed and the handler ran
};

// A catalogue of dir, not read yet.
Catalogue CatalogueOf(const std::string& dir);
// Forgets what was read, so that the next use reads the disk again.
void ForgetCatalogue(Catalogue& catalogue);
// Reads the catalogue when it has not been read from the disk now in the drive (an
// absent file is an empty one).
// Each disk operation runs guarded: the armed handler sees its failures.
void ReadCatalogue(Catalogue& catalogue);

// The stored name recorded with path: the second line of the first record whose first
// line is the path.
std::optional<std::string> LookUpPath(Catalogue& catalogue, const std::string& path);

// The first generated name that neither exists in the directory nor is recorded in its
// catalogue (its copy may have been deleted); "" when all are taken.
std::string MakeStoredName(Catalogue& catalogue);

struct StoredNameChoice {
  std::string name;       // "" when the own name is taken and so are all generated ones
  bool recorded = false;  // the path was in the catalogue: name is its recorded copy
};
// The recorded name, else ownName when it is free (no such file in the directory, not
// recorded for another path, not the catalogue's own name), else a generated name. When the armed
// handler runs on the way (a disk-not-ready box), the choice is made again from a fresh reading of
// the disk, and handlerRan tells so.
StoredNameChoice ChooseStoredName(Catalogue& catalogue, const std::string& path,
                                  const std::string& ownName);

// Appends the record (path, storedName), creating the file when missing, as one write:
// a failure (thrown) leaves the file without any of it. The catalogue in memory is
// then read again before its next use. A catalogue whose text ends before the file
// does (a Ctrl+Z in it, a line too long for a line) or whose last record is cut after
// its path takes no more records, as no reader would pair them right: FileError 75.
void AppendRecord(Catalogue& catalogue, const std::string& path, const std::string& storedName);

// Whether the catalogue, read afresh, records path with this stored name: a failure
// that AppendRecord reports as the file is closed may come after the record reached
// the disk. false when the catalogue cannot be read.
bool RecordReached(Catalogue& catalogue, const std::string& path, const std::string& storedName);

}  // namespace corvane

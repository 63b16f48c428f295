#include "backup/catalogue.h"

#include <cstdio>
#include <utility>

#include "backup/disk_watch.h"
#include "dos/dos.h"

namespace corvane {

std::string GeneratedName(int n) {
  char text[24];  // room for any int
  std::snprintf(text, sizeof text, "F%07d.CVN", n);
  return text;
}

Catalogue CatalogueOf(const std::string& dir) {
  Catalogue catalogue;
  catalogue.dir = dir;
  return catalogue;
}

void ForgetCatalogue(Catalogue& catalogue) {
  bool handlerRan = catalogue.handlerRan;
  catalogue = CatalogueOf(catalogue.dir);
  catalogue.handlerRan = handlerRan;
}

namespace {

std::string FilePath(const Catalogue& catalogue) {
  return catalogue.dir + kCatalogueName;
}

// The drive of the directory, "" for the current one.
std::string DriveOf(const Catalogue& catalogue) {
  const std::string& dir = catalogue.dir;
  return dir.size() >= 2 && dir[1] == ':' ? dir.substr(0, 1) : std::string();
}

bool Recorded(const Catalogue& catalogue, const std::string& name) {
  return catalogue.storedNames.Find(name, catalogue.lines) != LineIndex::kNone;
}

// Whether the directory has an entry of this name: a file, whether it opens or not, a
// hidden one, a folder; a copy must take none of them. The search finds every one.
bool Exists(Catalogue& catalogue, const std::string& name) {
  const std::string path = catalogue.dir + name;
  return GuardedWatch(catalogue.handlerRan, [&] {
    return FindFirst(path, kAttrHidden | kAttrSystem | kAttrDirectory) == 0;
  });
}

bool IsCatalogueName(const std::string& name) {
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper == "FILELIST.CRV";
}

void Remember(Catalogue& catalogue, std::string line) {
  const std::size_t at = catalogue.lines.size();
  catalogue.lines.push_back(std::move(line));
  (at % 2 == 0 ? catalogue.paths : catalogue.storedNames).Add(at, catalogue.lines);
}

}  // namespace

void ReadCatalogue(Catalogue& catalogue) {
  const std::uint64_t changes = DiskChanges(DriveOf(catalogue));
  if (catalogue.read && catalogue.diskChanges == changes) return;
  ForgetCatalogue(catalogue);
  catalogue.diskChanges = changes;
  const std::string file = FilePath(catalogue);
  // A catalogue that does not open now, on a failing disk, is not one that is absent:
  // taken for empty, the names of its copies would be given again and records appended
  // to it would then name the wrong copies. A file entry of its name is read, and a
  // read that fails goes to the handler.
  catalogue.exists = GuardedWatch(catalogue.handlerRan, [&] { return FileExists(file) != 0; }) ||
                     GuardedWatch(catalogue.handlerRan,
                                  [&] { return FindFirst(file, kAttrHidden | kAttrSystem) == 0; });
  if (catalogue.exists) {
    // One guarded step: a retry reads the whole file again, from a disk that may
    // have been changed meanwhile.
    std::vector<std::string> lines = GuardedWatch(catalogue.handlerRan, [&] {
      std::vector<std::string> read;
      TextFile input(file, OpenMode::Input);
      while (!input.Eof()) read.push_back(input.ReadLine());
      catalogue.whole = input.ReadWhole();
      input.Close();
      return read;
    });
    for (std::string& line : lines) Remember(catalogue, std::move(line));
  }
  catalogue.read = true;
}

std::optional<std::string> LookUpPath(Catalogue& catalogue, const std::string& path) {
  ReadCatalogue(catalogue);
  const std::size_t found = catalogue.paths.Find(path, catalogue.lines);
  if (found == LineIndex::kNone || found + 1 >= catalogue.lines.size()) return std::nullopt;
  return catalogue.lines[found + 1];
}

std::string MakeStoredName(Catalogue& catalogue) {
  ReadCatalogue(catalogue);
  // The numbers below nextNumber were all taken when last tried and a backup never
  // deletes a copy, so the search goes on from there; the name returned is tried
  // again next time, as its copy may not have been made.
  for (int& n = catalogue.nextNumber; n <= kStoredNameLimit; ++n) {
    std::string name = GeneratedName(n);
    if (!Recorded(catalogue, name) && !Exists(catalogue, name)) return name;
  }
  return {};
}

namespace {

StoredNameChoice ChooseOnce(Catalogue& catalogue, const std::string& path,
                            const std::string& ownName) {
  if (std::optional<std::string> recorded = LookUpPath(catalogue, path)) return {*recorded, true};
  if (IsCatalogueName(ownName) || Recorded(catalogue, ownName) || Exists(catalogue, ownName))
    return {MakeStoredName(catalogue), false};
  return {ownName, false};
}

}  // namespace

StoredNameChoice ChooseStoredName(Catalogue& catalogue, const std::string& path,
                                  const std::string& ownName) {
  bool anyBox = false;
  for (;;) {
    catalogue.handlerRan = false;
    StoredNameChoice choice = ChooseOnce(catalogue, path, ownName);
    if (!catalogue.handlerRan) {
      catalogue.handlerRan = anyBox;
      return choice;
    }
    anyBox = true;
    ForgetCatalogue(catalogue);  // a box came up: the disk may be another one now
  }
}

void AppendRecord(Catalogue& catalogue, const std::string& path, const std::string& storedName) {
  ReadCatalogue(catalogue);
  if (!catalogue.whole || catalogue.lines.size() % 2 != 0)
    throw FileError(kErrPathFileAccess, "Path/file access error");
  try {
    TextFile output(FilePath(catalogue), OpenMode::Append);
    std::string record;
    record.reserve(path.size() + storedName.size() + 4);  // one allocation for the record
    record.append(path).append("\r\n").append(storedName).append("\r\n");
    output.Write(record);
    output.Close();
  } catch (const DosFailure&) {
    ForgetCatalogue(catalogue);  // part of the record may have reached the disk
    throw;
  }
  catalogue.exists = true;
  Remember(catalogue, path);
  Remember(catalogue, storedName);
}

bool RecordReached(Catalogue& catalogue, const std::string& path, const std::string& storedName) {
  ForgetCatalogue(catalogue);
  try {
    return LookUpPath(catalogue, path) == storedName;
  } catch (const DosFailure&) {
    ForgetCatalogue(catalogue);
    return false;
  }
}

}  // namespace corvane

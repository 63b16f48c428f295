/*
 * Judges the real files on the host against what a case knows of its sources, its disks and the
 * user's own files. Selects works out from the dialog's rules alone which sources a backup should
 * take, and the checks compare that with the FILELIST.CRV catalogues and the copies they name.
 * CheckNotTaken needs the RecordCounts taken before the backup. CheckCatalogues remembers files
 * left while a fault was stuck, so its calls build on one another. Breaches go through Find to the
 * shared findings and do not stop the check, so one run can report several.
 */
#include "backup/trust_world.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

namespace corvane::testing {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, so callers that must tell a missing file from an
// empty one test for it first.
std::string HostBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Whole seconds, or 0 when the file cannot be examined. CheckKept takes a kept time of 0 to mean
// that no time is held to.
std::time_t HostTime(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// The lenient reader: a line may end in LF or CR LF, and a last path with no stored name after it
// is dropped without a finding. CatalogueLines is the strict one.
std::vector<std::pair<std::string, std::string>> HostRecords(const fs::path& file) {
  std::vector<std::pair<std::string, std::string>> records;
  std::istringstream in(HostBytes(file));
  std::string path, stored;
  auto clean = [](std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  };
  while (std::getline(in, path) && std::getline(in, stored)) {
    clean(path);
    clean(stored);
    records.emplace_back(path, stored);
  }
  return records;
}

namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The host file of a directory that DOS finds under this name: the name itself, or
// one that differs only in case.
fs::path FileNamed(const fs::path& dir, const std::string& name) {
  // The name must come in upper case, since the search below raises only the host's names. An
  // exact match wins over one that differs in case.
  if (fs::is_regular_file(dir / name)) return dir / name;
  // A folder that cannot be listed yields an empty path, the same as a name not found.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored))
    if (entry.is_regular_file() && Upper(entry.path().filename().string()) == name)
      return entry.path();
  return {};
}

// The version of the source that the file holds, or kAbsent.
int VersionIn(const Source& source, const fs::path& file) {
  // Bytes and time must both match. The first match is returned and CheckComplete compares it with
  // the last index, so two versions of a source must differ in bytes or time.
  const std::string bytes = HostBytes(file);
  const std::time_t time = HostTime(file);
  for (std::size_t v = 0; v < source.versions.size(); ++v)
    if (source.versions[v].bytes == bytes && source.versions[v].time == time)
      return static_cast<int>(v);
  return kAbsent;
}

// Whether the file is the start of a version that may be restored cut short.
bool CutShort(const Source& source, const fs::path& file) {
  // Only the bytes count here, not the time. A file "ABC" passes for a version "ABCDEF"; a longer
  // file than the version does not, and an empty one passes for each version listed.
  const std::string bytes = HostBytes(file);
  for (int v : source.cutShort)
    if (source.versions[v].bytes.compare(0, bytes.size(), bytes) == 0) return true;
  return false;
}

// The lines of a catalogue; false (with a finding) when it is not lines ended by CR LF
// in pairs.
bool CatalogueLines(const TrustWorld& world, const fs::path& file,
                    std::vector<std::string>& lines) {
  const std::string text = HostBytes(file);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      world.Find("catalogue line without CR LF", file.string());
      return false;
    }
    std::string line = text.substr(at, end - at);
    if (line.find_first_of("\r\n") != std::string::npos) {
      world.Find("catalogue line broken", file.string());
      return false;
    }
    lines.push_back(std::move(line));
    at = end + 2;
  }
  // An odd count is reported but still returns true, so the whole pairs before the half record get
  // checked.
  if (lines.size() % 2 != 0) world.Find("catalogue with half a record", file.string());
  return true;
}

}  // namespace

const Source* TrustWorld::SourceOf(const std::string& dos) const {
  for (const Source& source : sources)
    if (source.dos == dos) return &source;
  return nullptr;
}

void TrustWorld::Find(const std::string& kind, const std::string& detail) const {
  findings->Add(kind, tag + ": " + detail);
}

// The tests run from worst to mildest and stop at the first that fails, giving at most one finding
// for each file.
void TrustWorld::CheckKept() const {
  for (const Kept& file : kept) {
    if (!fs::is_regular_file(file.host)) {
      Find("user's file destroyed", file.host.string());
    } else if (HostBytes(file.host) != file.bytes) {
      Find("user's file changed", file.host.string());
    } else if (file.time != 0 && HostTime(file.host) != file.time) {
      Find("user's file re-dated", file.host.string());
    }
  }
}

void TrustWorld::CheckCatalogues() {
  std::set<fs::path> accounted;  // catalogues, copies named by a record, the user's files
  for (const Kept& file : kept) accounted.insert(file.host);
  for (const Place& place : places) {
    const fs::path catalogue = FileNamed(place.host, "FILELIST.CRV");
    if (catalogue.empty()) continue;
    accounted.insert(catalogue);
    std::vector<std::string> lines;
    // The copies of a catalogue that cannot be read stay unaccounted, so the last loop may report
    // them too.
    if (!CatalogueLines(*this, catalogue, lines)) continue;
    std::map<std::string, std::string> pathOfCopy;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
      const std::string& path = lines[i];
      const std::string& stored = lines[i + 1];
      const Source* source = SourceOf(path);
      if (source == nullptr) {
        Find("record of a path that is not a source", catalogue.string() + ": " + path);
        continue;
      }
      // Compared in upper case, as DOS would see one file. The same path may name its copy twice;
      // a second path on it means one file overwrote the other.
      auto [owner, fresh] = pathOfCopy.emplace(Upper(stored), path);
      if (!fresh && owner->second != path)
        Find("two paths recorded with one copy",
             catalogue.string() + ": " + stored + " for " + owner->second + " and " + path);
      const bool shown = failedEver.count(path) != 0;
      const fs::path copy = FileNamed(place.host, Upper(stored));
      if (copy.empty()) {
        if (!shown && !deletedByUser.count(place.host / Upper(stored)))
          Find("record without its copy", catalogue.string() + ": " + path + " -> " + stored);
        continue;
      }
      // Accounted for even when its content is wrong, so that a bad copy is not also reported as a
      // file no record names.
      accounted.insert(copy);
      if (!shown && VersionIn(*source, copy) == kAbsent)
        Find("record names no complete copy", catalogue.string() + ": " + path + " -> " + stored);
    }
  }
  // Runs only after all catalogues are read. While a fault is stuck, unaccounted files are noted
  // instead of reported, and later calls go on excusing them.
  for (const Place& place : places) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(place.host, ignored))
      if (faultStuck && entry.is_regular_file() && !accounted.count(entry.path()))
        leftByBadDisk.insert(entry.path());
      else if (entry.is_regular_file() && !accounted.count(entry.path()) &&
               !leftByBadDisk.count(entry.path()))
        Find("file left that no record names", entry.path().string());
  }
}

namespace {

// One field of a DOS name against the same field of a pattern, both blank-padded.
bool FieldMatches(const std::string& pattern, const std::string& name, std::size_t width) {
  // A '*' accepts the rest of the field, and '?' accepts the padding too: "A?" matches both "A"
  // and "AB", while "A" fails on "AB" at the second place.
  for (std::size_t i = 0; i < width; ++i) {
    const char p = i < pattern.size() ? pattern[i] : ' ';
    const char n = i < name.size() ? name[i] : ' ';
    if (p == '*') return true;
    if (p != '?' && p != n) return false;
  }
  return true;
}

std::pair<std::string, std::string> SplitName(const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

// Both sides are raised to upper case and split at the first dot. "*.*" also takes a name without
// extension, but "*" alone takes only such names.
bool MaskMatches(const std::string& mask, const std::string& name) {
  const auto [maskBase, maskExt] = SplitName(Upper(mask));
  const auto [base, ext] = SplitName(Upper(name));
  return FieldMatches(maskBase, base, 8) && FieldMatches(maskExt, ext, 3);
}

bool Selects(const Selection& selection, const Source& source, bool anyDate) {
  // Hidden, or below a folder the walk cannot see: DOS never lists it.
  if (source.dos.empty() || source.host.filename().string().starts_with(".")) return false;
  const std::string dir = source.dos.substr(0, source.dos.rfind('\\'));
  const std::string& start = selection.start;
  // The added backslash keeps C:\SRC2 from counting as a folder below C:\SRC.
  if (dir != start && !dir.starts_with(start + "\\")) return false;
  // Searched alone, the start is not held to the filter list either.
  if (!selection.searchAll && dir != start) return false;
  // The list is matched folder by folder: excluding a folder does not exclude those below it. The
  // start is looked up under its own spelling, startFilterPath.
  if (selection.searchAll &&
      selection.excluded.count(dir == start ? selection.startFilterPath : dir))
    return false;
  // Below the start, never the start itself, the walk passes over every CRVNTEMP (the
  // overflow folder's name) and, while they are locked out, the TEMPs, with all below.
  for (std::size_t at = start.size(); at < dir.size();) {
    const std::size_t next = dir.find('\\', at + 1);
    const std::string name = dir.substr(at + 1, next - at - 1);
    if (name == "CRVNTEMP" || (name == "TEMP" && selection.lockOutTemp)) return false;
    at = next;
  }
  // The DOS name: a long host name's alias may end in .BAK.
  if (selection.lockOutBak && source.name.ends_with(".BAK")) return false;
  if (!MaskMatches(selection.mask, source.name)) return false;
  if (anyDate) return true;
  // By day, in local time: the time of day plays no part.
  std::tm tm{};
  const std::time_t time = source.versions.back().time;
  localtime_r(&time, &tm);
  // Dates become numbers that sort by day: 1 February 1990 is 19900201. A file saved on the chosen
  // day itself is selected.
  const int fileDay = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  return fileDay >= selection.year * 10000 + selection.month * 100 + selection.day;
}

// Counts records, not files: a path recorded on two disks counts 2.
std::map<std::string, int> TrustWorld::RecordCounts() const {
  std::map<std::string, int> counts;
  for (const Place& place : places) {
    const fs::path catalogue = FileNamed(place.host, "FILELIST.CRV");
    if (catalogue.empty()) continue;
    for (const auto& [path, stored] : HostRecords(catalogue)) ++counts[path];
  }
  return counts;
}

void TrustWorld::CheckNotTaken(const Selection& selection, const std::map<std::string, int>& before,
                               bool struck) const {
  const std::map<std::string, int> after = RecordCounts();
  for (const Source& source : sources) {
    // After a struck fault the date is not held against a file, but the other rules still are.
    if (source.dos.empty() || Selects(selection, source, struck)) continue;
    const auto was = before.find(source.dos);
    const auto now = after.find(source.dos);
    // Only a rise counts, since an earlier backup with other rules may have recorded the file: 1
    // before and 1 now is fine, 1 before and 2 now is a finding.
    if (now != after.end() && (was == before.end() || now->second > was->second))
      Find("file backed up that its rules leave out", source.dos);
  }
}

int TrustWorld::CheckComplete(const Selection& selection,
                              const std::set<std::string>& declinedPaths,
                              const std::set<std::string>& declinedNames,
                              const std::string& context) const {
  int selected = 0;
  for (const Source& source : sources) {
    // The overflow question shows only a name, so declining it excuses each source of that name,
    // in whatever folder.
    if (!Selects(selection, source) || declinedPaths.count(source.dos) ||
        declinedNames.count(source.name))
      continue;
    ++selected;
    const int latest = static_cast<int>(source.versions.size()) - 1;
    bool recorded = false;
    for (const Place& place : places) {
      const fs::path catalogue = FileNamed(place.host, "FILELIST.CRV");
      if (catalogue.empty()) continue;
      for (const auto& [path, stored] : HostRecords(catalogue)) {
        if (path != source.dos) continue;
        const fs::path copy = FileNamed(place.host, Upper(stored));
        // One good copy on one disk is enough, but it must hold the latest version; a complete
        // copy of an older one does not count.
        recorded = recorded || (!copy.empty() && VersionIn(source, copy) == latest);
      }
    }
    if (!recorded) Find("selected file not backed up", source.dos + " (" + context + ")");
  }
  // Includes the files just reported as missing, so it is the number held to the promise.
  return selected;
}

void TrustWorld::CheckRestored(const fs::path& root) const {
  std::set<fs::path> expected;
  for (const Source& source : sources) {
    // Dropping the three characters of "C:\" maps C:\SRC\A\B.TXT to SRC/A/B.TXT under the root.
    std::string relative = source.dos.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path restored = root / relative;
    expected.insert(restored);
    // kAbsent stands both for no file and for a file that matches no version, which is why the
    // branches below ask again whether it exists.
    int got = fs::is_regular_file(restored) ? VersionIn(source, restored) : kAbsent;
    if (fs::is_regular_file(restored) && got == kAbsent && CutShort(source, restored)) {
      continue;
    } else if (fs::is_regular_file(restored) && got == kAbsent) {
      Find("restored file differs from every version", source.dos);
    } else if (!source.acceptable.count(got)) {
      Find(got == kAbsent ? "backed-up file not restored" : "restored an older version",
           source.dos + " (version " + std::to_string(got) + " of " +
               std::to_string(source.versions.size()) + ")");
    }
  }
  std::error_code ignored;
  // Catches what the loop above cannot see, such as a copy restored under a wrong name.
  for (const auto& entry : fs::recursive_directory_iterator(root / "SRC", ignored))
    if (entry.is_regular_file() && !expected.count(entry.path()))
      Find("restore wrote a file that is no source", entry.path().string());
}

}  // namespace corvane::testing

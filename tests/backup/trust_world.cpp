#include "backup/trust_world.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace corvane::testing {

namespace fs = std::filesystem;

std::string HostBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::time_t HostTime(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
}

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
  if (fs::is_regular_file(dir / name)) return dir / name;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored))
    if (entry.is_regular_file() && Upper(entry.path().filename().string()) == name)
      return entry.path();
  return {};
}

// The version of the source that the file holds, or kAbsent.
int VersionIn(const Source& source, const fs::path& file) {
  const std::string bytes = HostBytes(file);
  const std::time_t time = HostTime(file);
  for (std::size_t v = 0; v < source.versions.size(); ++v)
    if (source.versions[v].bytes == bytes && source.versions[v].time == time)
      return static_cast<int>(v);
  return kAbsent;
}

// Whether the file is the start of a version that may be restored cut short.
bool CutShort(const Source& source, const fs::path& file) {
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
      accounted.insert(copy);
      if (!shown && VersionIn(*source, copy) == kAbsent)
        Find("record names no complete copy", catalogue.string() + ": " + path + " -> " + stored);
    }
  }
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

void TrustWorld::CheckRestored(const fs::path& root) const {
  std::set<fs::path> expected;
  for (const Source& source : sources) {
    std::string relative = source.dos.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path restored = root / relative;
    expected.insert(restored);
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
  for (const auto& entry : fs::recursive_directory_iterator(root / "SRC", ignored))
    if (entry.is_regular_file() && !expected.count(entry.path()))
      Find("restore wrote a file that is no source", entry.path().string());
}

}  // namespace corvane::testing

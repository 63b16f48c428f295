// Directory searches through the one search record.
#include "dos/search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/host_calls.h"
#include "dos/image_drive.h"
#include "dos/image_services.h"
#include "dos/listing.h"
#include "dos/names.h"
#include "dos/notices.h"
#include "dos/resolve.h"
#include "state.h"

namespace corvane {

namespace {

bool FoundOf(const EntryView& entry, int mask, FoundEntry& found) {
  bool hidden = entry.hostName.front() == '.';
  if (hidden && (mask & kAttrHidden) == 0) return false;
  if (entry.isDir && (mask & kAttrDirectory) == 0) return false;
  found.name = entry.dosName;
  found.hostName = entry.hostName;
  found.attribute = static_cast<std::uint8_t>((hidden ? kAttrHidden : 0) |
                                              (entry.isDir ? kAttrDirectory : kAttrArchive));
  found.size = 0;
  found.statusRead = entry.isDir;
  return true;
}

void TakeStatus(FoundEntry& found, const struct stat& st) {
  found.statusRead = true;
  if ((st.st_mode & S_IWUSR) == 0) found.attribute |= kAttrReadOnly;
  found.size = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), 0xFFFFFFFFu));
}

// The found file's size and read-only bit, read once, when first asked for. A file
// gone from the host since the search listed it shows as an empty file.
const FoundEntry& FoundWithStatus() {
  SearchRecord& search = M.dos.search;
  FoundEntry& found = search.found;
  if (found.statusRead) return found;
  found.statusRead = true;
  struct stat st {};
  if (search.foundFolder != nullptr &&
      sys::fstatat(search.foundFolder->folder->Get(), found.hostName.c_str(), &st,
                   AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(st.st_mode)) {
    TakeStatus(found, st);
  }
  return found;
}

// Whether the path names the entry found last (not "." or ".."), in the folder it was
// found in.
bool NamesFound(const DosPath& path) {
  const SearchRecord& search = M.dos.search;
  const SearchFolder* folder = search.foundFolder.get();
  const FoundEntry& found = search.found;
  return folder != nullptr && !found.hostName.empty() && path.drive->spec.letter == folder->drive &&
         path.drive->disk == folder->disk && path.parts.size() == folder->parts.size() + 1 &&
         path.parts.back() == found.name &&
         std::equal(folder->parts.begin(), folder->parts.end(), path.parts.begin());
}

}  // namespace

DosStatus BeginSearch(const std::string& pattern, DosPath& parsed) {
  SearchRecord& search = M.dos.search;
  search.matches.clear();
  search.next = 0;
  search.folder.reset();
  DosStatus status = ParseDosPath(pattern, parsed);
  return status == DosStatus::Ok && !parsed.named ? DosStatus::PathNotFound : status;
}

int FindFirst(const std::string& pattern, int attributeMask) {
  if (pattern.empty()) return -1;
  DosCall call;
  if (OnImage(pattern)) return ImageFindFirst(pattern, attributeMask);
  SearchRecord& search = M.dos.search;
  DosPath parsed;
  DosStatus status = BeginSearch(pattern, parsed);
  FolderFd dir;
  if (status == DosStatus::Ok) {
    status = OpenFolder(*parsed.drive, parsed.parts, parsed.parts.size() - 1, dir);
  }
  if (status != DosStatus::Ok) {
    return status == DosStatus::TooManyFiles ? 4 : 3;
  }
  const std::string& name = parsed.parts.back();
  std::string fields = FcbFields(name);
  if (parsed.parts.size() > 1 && (attributeMask & kAttrDirectory) != 0) {
    for (const char* dots : {".", ".."}) {
      if (FcbMatch(fields, dots)) search.matches.push_back({dots, "", kAttrDirectory, 0, true});
    }
  }
  auto listing = ListFolder(*dir);
  FoundEntry found;
  if (!HasWildcards(name)) {
    // One name at most: looked up, so that testing names one by one in a large folder
    // does not go through all of it each time.
    std::optional<DirEntry> entry = listing->Find(FcbName(fields));
    if (entry && FoundOf({entry->dosName, entry->hostName, entry->isDir}, attributeMask, found)) {
      search.matches.push_back(std::move(found));
    }
  } else {
    for (EntryView entry : listing->entries) {
      if (FcbMatch(fields, entry.dosName) && FoundOf(entry, attributeMask, found)) {
        search.matches.push_back(std::move(found));
      }
    }
  }
  if (search.matches.empty()) return HasWildcards(name) ? 18 : 2;
  auto folder = std::make_shared<SearchFolder>();
  // A floppy's disk folder may be replaced on the host: its root is looked up afresh.
  if (!parsed.drive->spec.floppy)
    folder->way = FoldersOnTheWay(*parsed.drive, parsed.parts.size() - 1);
  folder->folder = std::move(dir);
  folder->drive = parsed.drive->spec.letter;
  folder->disk = parsed.drive->disk;
  folder->parts.assign(parsed.parts.begin(), parsed.parts.end() - 1);
  folder->edits = listing->edits;
  folder->listing = std::move(listing);
  search.folder = std::move(folder);
  return FindNext();
}

int FindNext() {
  SearchRecord& search = M.dos.search;
  if (search.next >= search.matches.size()) {
    search.matches.clear();
    search.next = 0;
    search.folder.reset();
    return 18;
  }
  search.found = std::move(search.matches[search.next++]);
  search.foundFolder = search.folder;
  return 0;
}

void NoteFoundStatus(const struct stat& st) {
  FoundEntry& found = M.dos.search.found;
  if (!found.statusRead) TakeStatus(found, st);
}

namespace {

// Whether the path of the folder a search ran in still leads to it: each folder on the
// way is as the search went through it. A change there (a name moved by another program,
// or an alias the program's own removal of a name moved) may give the path to another;
// the program's own changes in place never move a name. The notices have been read.
bool WayStillLeads(const SearchFolder& folder) {
  return folder.way && std::all_of(folder.way->begin(), folder.way->end(), [](const WayFolder& on) {
           return CurrentByNotices(*on.listing, *on.folder);
         });
}

// The entry found last, when the listing of its folder is still as the search read it
// and the folder's path still leads to it.
const FoundEntry* FoundStillThere() {
  const SearchFolder& folder = *M.dos.search.foundFolder;
  ReadNotices();
  if (folder.listing == nullptr || folder.listing->edits != folder.edits ||
      !CurrentByNotices(*folder.listing, *folder.folder) || !WayStillLeads(folder)) {
    return nullptr;
  }
  return &M.dos.search.found;
}

}  // namespace

void NoteFoundStatus(const DosPath& path, const std::string& hostName, const struct stat& st) {
  FoundEntry& found = M.dos.search.found;
  if (found.statusRead || found.hostName != hostName || !NamesFound(path)) return;
  ReadNotices();
  if (WayStillLeads(*M.dos.search.foundFolder)) TakeStatus(found, st);
}

const FoundEntry* FoundInItsFolder(const DosPath& path) {
  return NamesFound(path) ? FoundStillThere() : nullptr;
}

const FoundEntry* FoundInItsFolder(const std::string& path) {
  const SearchRecord& search = M.dos.search;
  const SearchFolder* folder = search.foundFolder.get();
  if (folder == nullptr || search.found.hostName.empty()) return nullptr;
  // "X:\", each of the folder's names and a backslash, then the found name: nothing else.
  std::string_view rest(path);
  if (rest.size() < 3 || rest[0] != folder->drive || rest[1] != ':' || rest[2] != '\\')
    return nullptr;
  rest.remove_prefix(3);
  for (const std::string& part : folder->parts) {
    if (rest.size() <= part.size() || !rest.starts_with(part) || rest[part.size()] != '\\')
      return nullptr;
    rest.remove_prefix(part.size() + 1);
  }
  if (rest != search.found.name) return nullptr;
  const DosDrive* drive = FindDrive(folder->drive);
  return drive != nullptr && drive->disk == folder->disk ? FoundStillThere() : nullptr;
}

std::string FindFile(const std::string& pattern) {
  int code = pattern.empty() ? FindNext() : FindFirst(pattern, 0);
  return code == 0 ? FoundName() : std::string();
}

int FoundAttribute() {
  return FoundWithStatus().attribute;
}

bool FoundIsDirectory() {
  return (M.dos.search.found.attribute & kAttrDirectory) != 0;
}

std::string FoundName() {
  return M.dos.search.found.name;
}

void FoundSize(std::uint16_t& low, std::uint16_t& high) {
  std::uint32_t size = FoundWithStatus().size;
  low = static_cast<std::uint16_t>(size & 0xFFFF);
  high = static_cast<std::uint16_t>(size >> 16);
}

}  // namespace corvane

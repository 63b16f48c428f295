#include "dos/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/host_calls.h"
#include "dos/host_io.h"
#include "dos/kept_append.h"
#include "dos/names.h"
#include "dos/notices.h"
#include "state.h"

namespace corvane {

namespace {

constexpr std::size_t kMaxCachedEntries = 2'000'000;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

long long Ns(const timespec& t) {
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// A folder changed this close to the moment it was read may change again without its
// time stamps moving (file system clocks tick coarsely; whole seconds where the stamps
// carry no fraction), so its listing is not kept.
bool TrustedAt(const struct stat& st) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  bool coarse = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  long long window = coarse ? 2'000'000'000LL : M.dos.settleNs;
  return Ns(now) - std::max(Ns(st.st_mtim), Ns(st.st_ctim)) > window;
}

// Entries with their DOS names, sorted, from the host names and kinds.
void Build(const std::vector<std::string>& names, const std::vector<bool>& isDir,
           Listing& listing) {
  listing.entries.Assign(DosNames(names), names, isDir);
  listing.ownAliases.reset();
}

// The record the host hands out for each folder entry.
struct HostDirent {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// The visible entries' host names and kinds, read from the start of the folder; false
// with errno set when the reading failed.
bool ReadEntries(const HostFolder& folder, std::vector<std::string>& names,
                 std::vector<bool>& isDir) {
  constexpr std::size_t kRoom = 128 * 1024;
  alignas(HostDirent) static char buffer[kRoom];
  int fd = folder.Get();
  if (folder.read && sys::lseek(fd, 0, SEEK_SET) != 0) return false;
  folder.read = true;
  for (;;) {
    ssize_t got = sys::getdents64(fd, buffer, kRoom);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const auto* d = reinterpret_cast<const HostDirent*>(buffer + at);
      at += d->length;
      std::string_view name(d->name);
      if (name == "." || name == "..") continue;
      unsigned char type = d->type;
      if (type == DT_UNKNOWN) {
        struct stat entry {};
        if (sys::fstatat(fd, d->name, &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(entry.st_mode) ? DT_DIR : S_ISREG(entry.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type != DT_DIR && type != DT_REG) continue;
      names.emplace_back(name);
      isDir.push_back(type == DT_DIR);
    }
  }
}

std::shared_ptr<Listing> ReadFolder(const HostFolder& folder) {
  auto listing = std::make_shared<Listing>();
  listing->key = folder.key;
  // Watched before it is read, so that a change while it is read is noticed.
  listing->watch = WatchFolder(folder);
  if (listing->watch >= 0) {
    listing->trusted = true;
  } else {
    struct stat st {};
    if (sys::fstat(folder.Get(), &st) != 0) {
      StatusOfErrno(errno);
      return listing;
    }
    listing->mtime = st.st_mtim;
    listing->ctime = st.st_ctim;
    listing->trusted = TrustedAt(st);
  }
  std::vector<std::string> names;
  std::vector<bool> isDir;
  if (!ReadEntries(folder, names, isDir)) {
    int error = errno;
    if (listing->watch >= 0) Unwatch(listing->watch);
    listing->watch = -1;
    listing->trusted = false;
    StatusOfErrno(error);  // a failing device is a critical error
    return listing;
  }
  Build(names, isDir, *listing);
  return listing;
}

void Keep(std::shared_ptr<Listing> listing) {
  DosState& dos = M.dos;
  if (auto it = dos.listings.find(listing->key); it != dos.listings.end()) {
    if (it->second->watch == listing->watch) it->second->watch = -1;  // the one watch of both
    DropListing(listing->key);
  }
  if (listing->trusted && dos.listedEntries + listing->entries.size() > kMaxCachedEntries) {
    ForgetAllListings();  // its watch went with the others
    listing->trusted = false;
  }
  if (!listing->trusted) {
    if (listing->watch >= 0 && dos.notices.Ok()) Unwatch(listing->watch);
    listing->stale = true;
    return;
  }
  dos.listedEntries += listing->entries.size();
  if (listing->watch >= 0) dos.watched[listing->watch] = listing.get();
  dos.listings.emplace(listing->key, std::move(listing));
}

// A name that DOS shows as it is: valid 8.3 and upper case. Such a host name always
// has itself as its DOS name, whatever else the folder holds.
bool PlainName(const std::string& host) {
  return IsValidDosName(host) && UpperAscii(host) == host;
}

// The entry of a host name.
std::optional<DirEntry> EntryOfHost(const Listing& listing, const std::string& host) {
  if (PlainName(host)) {
    std::optional<DirEntry> entry = listing.entries.Find(host);
    return entry && entry->hostName == host ? entry : std::nullopt;
  }
  // Any other host name differs from the DOS name it is shown under.
  if (listing.entries.AllPlain()) return std::nullopt;
  for (EntryView e : listing.entries) {
    if (e.hostName == host) return e.Copy();
  }
  return std::nullopt;
}

// An entry shown under its plain name that an alias of its own still reaches: a host
// name in another case than the DOS name it is shown under.
bool HasOwnAlias(std::string_view dosName, std::string_view hostName) {
  return hostName != dosName && IsValidDosName(hostName);
}

// A new entry that takes the name it has, upper case and valid, and that no entry is
// shown under, can move no alias: an alias only ever moves off a name in use. `gone`
// leaves at the same time.
// `shown` is the entry of that DOS name among the entries, looked up already; where
// some host names are not plain, an alias may hold the name instead.
bool PlainNew(const Listing& listing, const std::string& host, const std::optional<DirEntry>& shown,
              const std::optional<DirEntry>& gone) {
  std::optional<DirEntry> holder = shown || listing.entries.AllPlain() ? shown : listing.Find(host);
  return !holder || (gone && holder->dosName == gone->dosName);
}

// Removing an entry shown under its own name, which no other host name clashes with
// and which holds no "~", frees nothing another entry would take.
bool PlainGone(const Listing& listing, const DirEntry& gone) {
  if (gone.dosName.find('~') != std::string::npos || UpperAscii(gone.hostName) != gone.dosName) {
    return false;
  }
  // Where every host name is its DOS name, none is another's in another case.
  if (listing.entries.AllPlain()) return true;
  return std::none_of(listing.entries.begin(), listing.entries.end(), [&](EntryView e) {
    return e.dosName != gone.dosName && UpperAscii(e.hostName) == gone.dosName;
  });
}

}  // namespace

std::optional<DirEntry> Listing::Find(const std::string& dosName) const {
  if (std::optional<DirEntry> entry = entries.Find(dosName)) return entry;
  if (entries.AllPlain() || !IsAliasShaped(dosName)) return std::nullopt;
  if (ownAliases == nullptr) {
    auto aliases = std::make_shared<std::map<std::string, std::string>>();
    for (EntryView e : entries) {
      if (HasOwnAlias(e.dosName, e.hostName))
        aliases->emplace(AliasOf(e.hostName), std::string(e.dosName));
    }
    ownAliases = std::move(aliases);
  }
  auto alias = ownAliases->find(dosName);
  if (alias == ownAliases->end()) return std::nullopt;
  return entries.Find(alias->second);
}

DosStatus HostFolderOf(Fd fd, FolderFd& out) {
  if (!fd.Ok()) return DosStatus::PathNotFound;
  struct stat st {};
  if (sys::fstat(fd.Get(), &st) != 0) return StatusOfErrno(errno);
  auto folder = std::make_shared<HostFolder>();
  folder->fd = std::move(fd);
  folder->key = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  out = std::move(folder);
  return DosStatus::Ok;
}

bool StillCurrent(const Listing& listing, const HostFolder& folder) {
  ReadNotices();
  return CurrentByNotices(listing, folder);
}

bool CurrentByTimes(const Listing& listing, const HostFolder& folder) {
  struct stat st {};
  return listing.trusted && sys::fstat(folder.Get(), &st) == 0 &&
         SameTime(listing.mtime, st.st_mtim) && SameTime(listing.ctime, st.st_ctim);
}

std::shared_ptr<const Listing> KeptListing(const HostFolder& folder) {
  ReadNotices();
  auto it = M.dos.listings.find(folder.key);
  if (it == M.dos.listings.end() || !StillCurrent(*it->second, folder)) return nullptr;
  return it->second;
}

std::shared_ptr<const Listing> KeptWatched(const FolderKey& key) {
  ReadNotices();
  auto it = M.dos.listings.find(key);
  if (it == M.dos.listings.end() || it->second->watch < 0 || it->second->stale) return nullptr;
  return it->second;
}

std::shared_ptr<const Listing> ListFolder(const HostFolder& folder) {
  if (auto kept = KeptListing(folder)) return kept;
  DropListing(folder.key);
  std::shared_ptr<Listing> listing = ReadFolder(folder);
  Keep(listing);
  return listing;
}

void NoteChange(const HostFolder& folder, const std::string& removed, const std::string& added,
                bool addedIsDir, ChangeBy how) {
  DosState& dos = M.dos;
  if (!removed.empty()) ForgetKeptAppend(folder.key, removed);
  if (!added.empty()) ForgetKeptAppend(folder.key, added);
  auto it = dos.listings.find(folder.key);
  if (it == dos.listings.end()) return;
  // The kept listing was current when the operation looked the entry up, just before it
  // made its change.
  std::shared_ptr<Listing> listing = it->second;
  std::optional<DirEntry> gone = removed.empty() ? std::nullopt : EntryOfHost(*listing, removed);
  // A plain added name is looked up once: the entry shown under it tells both whether
  // the host name is there already and whether another entry holds the name.
  const bool plainAdded = !added.empty() && PlainName(added);
  std::optional<DirEntry> shown = plainAdded ? listing->entries.Find(added) : std::nullopt;
  std::optional<DirEntry> same;
  if (plainAdded && shown && shown->hostName == added) {
    same = shown;
  } else if (!plainAdded && !added.empty()) {
    same = EntryOfHost(*listing, added);
  }
  bool adding = !added.empty() && (!same || (gone && same->dosName == gone->dosName));
  // An entry the program adds has its upper-case name as it is, and no alias of its own.
  const bool aliasesGo = gone && HasOwnAlias(gone->dosName, gone->hostName);
  bool rebuild = (gone && !PlainGone(*listing, *gone)) ||
                 (adding && !(plainAdded && PlainNew(*listing, added, shown, gone)));
  std::shared_ptr<Listing> changed = listing;
  if (rebuild) {
    // Aliases may move: the DOS names are given afresh, in a listing of its own.
    changed = std::make_shared<Listing>();
    std::vector<std::string> names;
    std::vector<bool> isDir;
    for (EntryView e : listing->entries) {
      if (gone && e.dosName == gone->dosName) continue;
      names.emplace_back(e.hostName);
      isDir.push_back(e.isDir);
    }
    if (adding) {
      names.push_back(added);
      isDir.push_back(addedIsDir);
    }
    Build(names, isDir, *changed);
  }
  if (changed != listing) {
    // The new listing takes the old one's place, its watch and its changes to come;
    // whoever holds the old one sees it stale.
    changed->key = listing->key;
    changed->watch = listing->watch;
    changed->ownChanges = std::move(listing->ownChanges);
    changed->ownChangesSeen = listing->ownChangesSeen;
    changed->mtime = listing->mtime;
    changed->ctime = listing->ctime;
    changed->trusted = listing->trusted;
    changed->subfolders = listing->subfolders;
    // Past every count the subfolders were noted at: the names may show other entries now.
    changed->edits = listing->edits + 1;
    listing->stale = true;
    dos.listedEntries += changed->entries.size() - listing->entries.size();
    it->second = changed;
    if (changed->watch >= 0) dos.watched[changed->watch] = changed.get();
  } else {
    // The entries change in place: whoever holds the listing sees it as it is now.
    ++changed->edits;
    if (gone) {
      changed->entries.Erase(gone->dosName);
      --dos.listedEntries;
    }
    if (adding) {
      changed->entries.Insert(added, added, addedIsDir);
      ++dos.listedEntries;
    }
    if (aliasesGo) changed->ownAliases.reset();
  }
  if (changed->watch >= 0) {
    // The notices the host sends for these changes.
    const bool moved = how == ChangeBy::Moving;
    const std::uint32_t out = moved ? IN_MOVED_FROM : IN_DELETE;
    const std::uint32_t in = moved ? IN_MOVED_TO : IN_CREATE;
    if (!removed.empty()) changed->ownChanges.push_back({out, removed});
    if (!added.empty()) changed->ownChanges.push_back({in, added});
    return;
  }
  struct stat st {};
  if (sys::fstat(folder.Get(), &st) != 0) {
    DropListing(folder.key);
    return;
  }
  changed->mtime = st.st_mtim;
  changed->ctime = st.st_ctim;
}

void ForgetListing(const HostFolder& folder) {
  DropListing(folder.key);
}

void DropListing(const FolderKey& key) {
  DosState& dos = M.dos;
  auto it = dos.listings.find(key);
  if (it == dos.listings.end()) return;
  Listing& listing = *it->second;
  listing.stale = true;
  if (listing.watch >= 0) Unwatch(listing.watch);
  dos.listedEntries -= listing.entries.size();
  dos.listings.erase(it);
}

void ForgetAllListings() {
  DosState& dos = M.dos;
  for (auto& [key, listing] : dos.listings) listing->stale = true;
  dos.listings.clear();
  dos.listedEntries = 0;
  CloseNotices();
}

}  // namespace corvane

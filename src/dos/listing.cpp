#include "dos/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/host_calls.h"
#include "dos/host_io.h"
#include "dos/names.h"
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

std::pair<std::uint64_t, std::uint64_t> KeyOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Entries with their DOS names, sorted, from the host names and kinds.
void Build(std::vector<std::string> names, const std::vector<bool>& isDir, Listing& listing) {
  std::vector<std::string> dosNames = DosNames(names);
  std::vector<DirEntry> sorted;
  sorted.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    sorted.push_back({std::move(dosNames[i]), std::move(names[i]), isDir[i]});
  }
  std::sort(sorted.begin(), sorted.end(), ByDosName{});
  listing.entries.clear();
  listing.ownAliases.reset();
  for (DirEntry& entry : sorted)
    listing.entries.emplace_hint(listing.entries.end(), std::move(entry));
}

std::shared_ptr<Listing> ReadFolder(int dirFd, const struct stat& st) {
  auto listing = std::make_shared<Listing>();
  listing->mtime = st.st_mtim;
  listing->ctime = st.st_ctim;
  listing->trusted = TrustedAt(st);

  int copy = sys::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) {
    StatusOfErrno(errno);
    listing->trusted = false;
    return listing;
  }
  DIR* dir = sys::fdopendir(copy);
  if (dir == nullptr) {
    sys::close(copy);
    listing->trusted = false;
    return listing;
  }
  std::vector<std::string> names;
  std::vector<bool> isDir;
  errno = 0;
  while (dirent* d = sys::readdir(dir)) {
    std::string_view name(d->d_name);
    if (name == "." || name == "..") continue;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
      struct stat entry {};
      if (sys::fstatat(dirFd, d->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(entry.st_mode) ? DT_DIR : S_ISREG(entry.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type != DT_DIR && type != DT_REG) continue;
    names.emplace_back(name);
    isDir.push_back(type == DT_DIR);
  }
  if (errno != 0) listing->trusted = false;
  sys::closedir(dir);
  Build(std::move(names), isDir, *listing);
  return listing;
}

void Keep(const std::pair<std::uint64_t, std::uint64_t>& key, std::shared_ptr<Listing> listing) {
  DosState& dos = M.dos;
  auto it = dos.listings.find(key);
  if (it != dos.listings.end()) {
    dos.listedEntries -= it->second->entries.size();
    dos.listings.erase(it);
  }
  if (!listing->trusted) return;
  if (dos.listedEntries + listing->entries.size() > kMaxCachedEntries) ForgetAllListings();
  dos.listedEntries += listing->entries.size();
  dos.listings.emplace(key, std::move(listing));
}

// A name that DOS shows as it is: valid 8.3 and upper case. Such a host name always
// has itself as its DOS name, whatever else the folder holds.
bool PlainName(const std::string& host) {
  return IsValidDosName(host) && UpperAscii(host) == host;
}

// The entry of a host name.
const DirEntry* EntryOfHost(const Listing& listing, const std::string& host) {
  if (PlainName(host)) {
    const DirEntry* entry = listing.Find(host);
    return entry != nullptr && entry->hostName == host ? entry : nullptr;
  }
  auto it = std::find_if(listing.entries.begin(), listing.entries.end(),
                         [&](const DirEntry& e) { return e.hostName == host; });
  return it != listing.entries.end() ? &*it : nullptr;
}

// A new entry that takes the name it has, upper case and valid, and that no entry is
// shown under, can move no alias: an alias only ever moves off a name in use. `gone`
// leaves at the same time.
bool PlainNew(const Listing& listing, const std::string& host, const DirEntry* gone) {
  if (!PlainName(host)) return false;
  const DirEntry* holder = listing.Find(host);
  return holder == nullptr || holder == gone;
}

// Removing an entry shown under its own name, which no other host name clashes with
// and which holds no "~", frees nothing another entry would take.
bool PlainGone(const Listing& listing, const DirEntry& gone) {
  if (gone.dosName.find('~') != std::string::npos || UpperAscii(gone.hostName) != gone.dosName) {
    return false;
  }
  return std::none_of(listing.entries.begin(), listing.entries.end(), [&](const DirEntry& e) {
    return &e != &gone && UpperAscii(e.hostName) == gone.dosName;
  });
}

}  // namespace

const DirEntry* Listing::Find(const std::string& dosName) const {
  auto it = entries.find(dosName);
  if (it != entries.end()) return &*it;
  if (!IsAliasShaped(dosName)) return nullptr;
  if (ownAliases == nullptr) {
    auto aliases = std::make_shared<std::map<std::string, std::string>>();
    for (const DirEntry& entry : entries) {
      if (entry.hostName != entry.dosName && IsValidDosName(entry.hostName))
        aliases->emplace(AliasOf(entry.hostName), entry.dosName);
    }
    ownAliases = std::move(aliases);
  }
  auto alias = ownAliases->find(dosName);
  if (alias == ownAliases->end()) return nullptr;
  it = entries.find(alias->second);
  return it != entries.end() ? &*it : nullptr;
}

std::shared_ptr<const Listing> KeptListing(int dirFd) {
  struct stat st {};
  if (sys::fstat(dirFd, &st) != 0) return nullptr;
  auto it = M.dos.listings.find(KeyOf(st));
  if (it == M.dos.listings.end()) return nullptr;
  const Listing& cached = *it->second;
  bool valid =
      cached.trusted && SameTime(cached.mtime, st.st_mtim) && SameTime(cached.ctime, st.st_ctim);
  return valid ? it->second : nullptr;
}

std::shared_ptr<const Listing> ListFolder(int dirFd) {
  struct stat st {};
  if (sys::fstat(dirFd, &st) != 0) {
    StatusOfErrno(errno);
    return std::make_shared<Listing>();
  }
  DosState& dos = M.dos;
  auto key = KeyOf(st);
  auto it = dos.listings.find(key);
  if (it != dos.listings.end()) {
    const Listing& cached = *it->second;
    if (cached.trusted && SameTime(cached.mtime, st.st_mtim) &&
        SameTime(cached.ctime, st.st_ctim)) {
      return it->second;
    }
    dos.listedEntries -= cached.entries.size();
    dos.listings.erase(it);
  }
  std::shared_ptr<Listing> listing = ReadFolder(dirFd, st);
  Keep(key, listing);
  return listing;
}

void NoteChange(int dirFd, const std::string& removed, const std::string& added, bool addedIsDir) {
  struct stat st {};
  if (sys::fstat(dirFd, &st) != 0) return;
  auto key = KeyOf(st);
  DosState& dos = M.dos;
  auto it = dos.listings.find(key);
  if (it == dos.listings.end()) return;
  // The cached listing was checked against the folder when the operation looked the
  // entry up, just before it made its change.
  std::shared_ptr<Listing> listing = std::move(it->second);
  dos.listedEntries -= listing->entries.size();
  dos.listings.erase(it);
  const std::string goneHost = removed;  // may name an entry of the listing itself
  const DirEntry* gone = goneHost.empty() ? nullptr : EntryOfHost(*listing, goneHost);
  const DirEntry* same = added.empty() ? nullptr : EntryOfHost(*listing, added);
  bool adding = !added.empty() && (same == nullptr || same == gone);
  bool rebuild = (gone != nullptr && !PlainGone(*listing, *gone)) ||
                 (adding && !PlainNew(*listing, added, gone));
  if (rebuild) {
    // Aliases may move: the DOS names are given afresh, in a listing of its own.
    auto fresh = std::make_shared<Listing>();
    fresh->trusted = listing->trusted;
    std::vector<std::string> names;
    std::vector<bool> isDir;
    for (const DirEntry& e : listing->entries) {
      if (&e == gone) continue;
      names.push_back(e.hostName);
      isDir.push_back(e.isDir);
    }
    if (adding) {
      names.push_back(added);
      isDir.push_back(addedIsDir);
    }
    Build(std::move(names), isDir, *fresh);
    listing = std::move(fresh);
  } else if (gone != nullptr && listing.use_count() > 1) {
    // Whoever holds the listing may hold the entry that goes: they keep the listing as
    // it was. Adding an entry to the set moves none, so that is done in place.
    std::string goneName = gone->dosName;
    auto copy = std::make_shared<Listing>(*listing);
    copy->entries.erase(copy->entries.find(goneName));
    listing = std::move(copy);
    gone = nullptr;
  }
  Listing& changed = *listing;
  changed.mtime = st.st_mtim;
  changed.ctime = st.st_ctim;
  if (!rebuild) {
    if (gone != nullptr) changed.entries.erase(changed.entries.find(gone->dosName));
    if (adding) changed.entries.insert({added, added, addedIsDir});
    changed.ownAliases.reset();
  }
  Keep(key, std::move(listing));
}

void NoteNewFolder(int parentFd, const std::string& name) {
  struct stat st {};
  if (sys::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
    return;
  }
  auto listing = std::make_shared<Listing>();
  listing->mtime = st.st_mtim;
  listing->ctime = st.st_ctim;
  listing->trusted = true;  // made empty by the program a moment ago
  Keep(KeyOf(st), std::move(listing));
}

void ForgetListing(int dirFd) {
  struct stat st {};
  if (sys::fstat(dirFd, &st) != 0) return;
  DosState& dos = M.dos;
  auto it = dos.listings.find(KeyOf(st));
  if (it == dos.listings.end()) return;
  dos.listedEntries -= it->second->entries.size();
  dos.listings.erase(it);
}

void ForgetAllListings() {
  M.dos.listings.clear();
  M.dos.listedEntries = 0;
}

}  // namespace corvane

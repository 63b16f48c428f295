#include "dos/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
  listing.entries.clear();
  listing.entries.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    listing.entries.push_back({std::move(dosNames[i]), std::move(names[i]), isDir[i]});
  }
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.dosName < b.dosName; });
}

std::shared_ptr<Listing> ReadFolder(int dirFd, const struct stat& st) {
  auto listing = std::make_shared<Listing>();
  listing->mtime = st.st_mtim;
  listing->ctime = st.st_ctim;
  listing->trusted = TrustedAt(st);

  int copy = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) {
    StatusOfErrno(errno);
    listing->trusted = false;
    return listing;
  }
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    listing->trusted = false;
    return listing;
  }
  std::vector<std::string> names;
  std::vector<bool> isDir;
  errno = 0;
  while (dirent* d = ::readdir(dir)) {
    std::string_view name(d->d_name);
    if (name == "." || name == "..") continue;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
      struct stat entry {};
      if (::fstatat(dirFd, d->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(entry.st_mode) ? DT_DIR : S_ISREG(entry.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type != DT_DIR && type != DT_REG) continue;
    names.emplace_back(name);
    isDir.push_back(type == DT_DIR);
  }
  if (errno != 0) listing->trusted = false;
  ::closedir(dir);
  Build(std::move(names), isDir, *listing);
  return listing;
}

void Keep(const std::pair<std::uint64_t, std::uint64_t>& key,
          std::shared_ptr<const Listing> listing) {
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

// A new entry that takes the name it has, upper case and valid, can move no alias:
// aliases only ever take numbers above those in use.
bool PlainNew(const Listing& listing, const std::string& host) {
  return IsValidDosName(host) && UpperAscii(host) == host && listing.Find(host) == nullptr;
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
  auto it = std::lower_bound(
      entries.begin(), entries.end(), dosName,
      [](const DirEntry& entry, const std::string& name) { return entry.dosName < name; });
  return it != entries.end() && it->dosName == dosName ? &*it : nullptr;
}

std::shared_ptr<const Listing> ListFolder(int dirFd) {
  struct stat st {};
  if (::fstat(dirFd, &st) != 0) {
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
  std::shared_ptr<const Listing> listing = ReadFolder(dirFd, st);
  Keep(key, listing);
  return listing;
}

void NoteChange(int dirFd, const std::string& removed, const std::string& added, bool addedIsDir) {
  struct stat st {};
  if (::fstat(dirFd, &st) != 0) return;
  auto key = KeyOf(st);
  auto it = M.dos.listings.find(key);
  if (it == M.dos.listings.end()) return;
  // The cached listing was checked against the folder when the operation looked the
  // entry up, just before it made its change.
  auto listing = std::make_shared<Listing>(*it->second);
  listing->mtime = st.st_mtim;
  listing->ctime = st.st_ctim;
  auto& entries = listing->entries;
  bool rebuild = false;
  if (!removed.empty()) {
    auto gone = std::find_if(entries.begin(), entries.end(),
                             [&](const DirEntry& e) { return e.hostName == removed; });
    if (gone != entries.end()) {
      rebuild = !PlainGone(*listing, *gone);
      entries.erase(gone);
    }
  }
  bool present = std::any_of(entries.begin(), entries.end(),
                             [&](const DirEntry& e) { return e.hostName == added; });
  if (!added.empty() && !present) {
    if (!rebuild && PlainNew(*listing, added)) {
      DirEntry entry{added, added, addedIsDir};
      auto at = std::lower_bound(
          entries.begin(), entries.end(), entry,
          [](const DirEntry& a, const DirEntry& b) { return a.dosName < b.dosName; });
      entries.insert(at, std::move(entry));
    } else {
      entries.push_back({"", added, addedIsDir});
      rebuild = true;
    }
  }
  if (rebuild) {
    std::vector<std::string> names;
    std::vector<bool> isDir;
    for (DirEntry& e : entries) {
      names.push_back(std::move(e.hostName));
      isDir.push_back(e.isDir);
    }
    Build(std::move(names), isDir, *listing);
  }
  Keep(key, std::move(listing));
}

void NoteNewFolder(int parentFd, const std::string& name) {
  struct stat st {};
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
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
  if (::fstat(dirFd, &st) != 0) return;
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

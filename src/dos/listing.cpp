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
// A folder changed this close to the moment it was read may change again without its
// time stamp moving (coarse file system clocks), so its listing is read again.
constexpr long kTrustAfterNs = 2'000'000'000;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

long long Ns(const timespec& t) {
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

std::pair<std::uint64_t, std::uint64_t> KeyOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::shared_ptr<Listing> ReadFolder(int dirFd, const struct stat& st) {
  auto listing = std::make_shared<Listing>();
  listing->mtime = st.st_mtim;
  listing->ctime = st.st_ctim;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  listing->trusted = Ns(now) - std::max(Ns(st.st_mtim), Ns(st.st_ctim)) > kTrustAfterNs;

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

  std::vector<std::string> dosNames = DosNames(names);
  listing->entries.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    listing->entries.push_back({std::move(dosNames[i]), std::move(names[i]), isDir[i]});
  }
  std::sort(listing->entries.begin(), listing->entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.dosName < b.dosName; });
  return listing;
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
  if (listing->trusted) {
    if (dos.listedEntries + listing->entries.size() > kMaxCachedEntries) ForgetAllListings();
    dos.listings.emplace(key, listing);
    dos.listedEntries += listing->entries.size();
  }
  return listing;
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

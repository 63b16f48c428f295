#include "dos/resolve.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "dos/drives.h"
#include "dos/host_calls.h"
#include "dos/listing.h"
#include "dos/names.h"
#include "dos/notices.h"
#include "dos/readable.h"
#include "state.h"

namespace corvane {

DosStatus ParseDosPath(const std::string& path, DosPath& out) {
  out = DosPath{};
  std::string_view rest(path);
  if (rest.size() >= 2 && rest[1] == ':') {
    out.drive = FindDrive(rest[0]);
    rest.remove_prefix(2);
  } else {
    out.drive = FindDrive(M.dos.current);
  }
  if (out.drive == nullptr || rest.empty()) return DosStatus::PathNotFound;
  auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  if (!isSeparator(rest.front())) out.parts = out.drive->cwd;
  // Room for every part at once: a path is parsed at each call.
  out.parts.reserve(out.parts.size() + 1 +
                    static_cast<std::size_t>(std::count_if(rest.begin(), rest.end(), isSeparator)));
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    out.named = !part.empty() && part != "." && part != "..";
    if (part == "..") {
      // DOS has nothing above a root.
      if (out.parts.empty()) return DosStatus::PathNotFound;
      out.parts.pop_back();
    } else if (out.named) {
      // Upper-cased in its place among the parts: no string of its own to move in.
      UpperInPlace(out.parts.emplace_back(part));
    }
  }
  if (isSeparator(path.back())) out.named = false;
  return DosStatus::Ok;
}

namespace {

// The folders of a path kept open below the root; deeper ones are opened in turn and
// closed again, so that however deep a path goes few descriptors are open.
constexpr std::size_t kKeptLevels = 16;
// Folders that left the chain kept open besides, for paths that go back and forth
// between folders (a restore of files from a few hundred folders in turn): 16, and up
// to 256 while that is no more than a quarter of the descriptors the host lets the
// program have (asked once the spares are more than 16, and again after each clear).
constexpr std::size_t kFewSpares = 16;
std::size_t SpareFolders() {
  constexpr std::size_t kMost = 256;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kFewSpares;
  if (limit.rlim_cur == RLIM_INFINITY) return kMost;
  return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), kFewSpares, kMost);
}

// A link whose folder was opened just now.
DosStatus NewLink(Fd fd, const std::string& dosName, FolderLink& link) {
  link = FolderLink{};
  link.dosName = dosName;
  return HostFolderOf(std::move(fd), link.folder);
}

// The root link of the drive: the one kept while the root folder is still the folder
// at the root's path (a floppy's disk folder may have been replaced on the host).
DosStatus RootLink(DosDrive& drive) {
  bool same = !drive.chain.empty() && drive.chainDisk == drive.disk;
  if (same && drive.spec.floppy) {
    struct stat st {};
    same = sys::lstat(RootPath(drive).c_str(), &st) == 0 &&
           drive.chain[0].folder->key == FolderKey(st.st_dev, st.st_ino);
  }
  if (same) return DosStatus::Ok;
  ForgetChain(drive);
  Fd root;
  DosStatus status = OpenRoot(drive, root);
  if (status != DosStatus::Ok) return status;
  // Kept only once whole: a critical error on the way leaves no link without a folder.
  FolderLink link;
  status = NewLink(std::move(root), "", link);
  if (status != DosStatus::Ok) return status;
  drive.chain.push_back(std::move(link));
  drive.chainDisk = drive.disk;
  return DosStatus::Ok;
}

// Whether the kept child of link i still is what the name it was found under names.
bool ChildStillValid(const DosDrive& drive, std::size_t i, const std::string& name) {
  if (i + 1 >= drive.chain.size() || drive.chain[i + 1].dosName != name) return false;
  const FolderLink& link = drive.chain[i];
  return link.listing != nullptr && StillCurrent(*link.listing, *link.folder);
}

// Shortens the chain to its first `keep` links; the folders that leave it become
// spares, each with the listing it was found in.
void CutChain(DosDrive& drive, std::size_t keep) {
  std::vector<FolderLink>& chain = drive.chain;
  SpareLinks& spares = drive.spares;
  // The deepest first, so that the folders nearer the root are the most recent.
  for (std::size_t i = chain.size(); i-- > keep;) {
    std::shared_ptr<const Listing> foundIn = std::move(chain[i - 1].listing);
    if (foundIn == nullptr || foundIn->stale) continue;  // it would never be taken again
    chain[i].listing.reset();
    spares.PushFront(SpareLink{foundIn, std::move(chain[i])});
  }
  chain.resize(keep);
}

// Opens the subfolder `name` that the listing of the open folder dirFd shows, and gives
// its host name.
DosStatus OpenChild(int dirFd, const Listing& listing, const std::string& name, Fd& out,
                    std::string* hostName = nullptr) {
  std::optional<DirEntry> entry = listing.Find(name);
  if (!entry || !entry->isDir) return DosStatus::PathNotFound;
  if (hostName != nullptr) *hostName = entry->hostName;
  out.Reset(
      sys::openat(dirFd, entry->hostName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (out.Ok()) return DosStatus::Ok;
  DosStatus status = StatusOfErrno(errno);
  return status == DosStatus::FileNotFound ? DosStatus::PathNotFound : status;
}

}  // namespace

void ForgetChain(DosDrive& drive) {
  drive.chain.clear();
  drive.spares.clear();
}

void SpareLinks::clear() {
  links_.clear();
  hashes_.clear();
  arrivals_.clear();
  most_ = 0;
}

void SpareLinks::Remove(std::size_t at) {
  // The last takes its place: the order is in the arrivals, not in the array.
  if (at + 1 != links_.size()) {
    links_[at] = std::move(links_.back());
    hashes_[at] = hashes_.back();
    arrivals_[at] = arrivals_.back();
  }
  links_.pop_back();
  hashes_.pop_back();
  arrivals_.pop_back();
}

void SpareLinks::PushFront(SpareLink spare) {
  hashes_.push_back(std::hash<std::string>{}(spare.link.dosName));
  arrivals_.push_back(arrived_++);
  links_.push_back(std::move(spare));
  if (links_.size() <= kFewSpares) return;
  if (most_ == 0) most_ = SpareFolders();
  while (links_.size() > most_) {
    Remove(static_cast<std::size_t>(std::min_element(arrivals_.begin(), arrivals_.end()) -
                                    arrivals_.begin()));
  }
}

bool SpareLinks::Take(const std::string& dosName, const std::shared_ptr<const Listing>& listing,
                      FolderLink& out) {
  const std::size_t hash = std::hash<std::string>{}(dosName);
  for (std::size_t at = 0; at < links_.size(); ++at) {
    if (hashes_[at] != hash || links_[at].link.dosName != dosName ||
        links_[at].foundIn.lock() != listing) {
      continue;
    }
    out = std::move(links_[at].link);
    Remove(at);
    return true;
  }
  return false;
}

DosStatus OpenFolder(DosDrive& drive, const std::vector<std::string>& parts, std::size_t count,
                     FolderFd& out) {
  DosStatus status = RootLink(drive);
  if (status != DosStatus::Ok) return status;
  std::vector<FolderLink>& chain = drive.chain;
  const std::size_t kept = std::min(count, kKeptLevels);
  for (std::size_t i = 0; i < kept; ++i) {
    if (ChildStillValid(drive, i, parts[i])) continue;
    CutChain(drive, i + 1);
    auto listing = ListFolder(*chain[i].folder);
    chain[i].listing = listing;
    if (FolderLink spare; drive.spares.Take(parts[i], listing, spare)) {
      chain.push_back(std::move(spare));
      continue;
    }
    Fd next;
    std::string hostName;
    status = OpenChild(chain[i].folder->Get(), *listing, parts[i], next, &hostName);
    if (status != DosStatus::Ok) return status;
    FolderLink link;
    status = NewLink(std::move(next), parts[i], link);
    if (status != DosStatus::Ok) return status;
    listing->subfolders.Note({parts[i], link.folder->key, std::move(hostName), listing->edits});
    chain.push_back(std::move(link));
  }
  FolderFd folder = chain[kept].folder;
  for (std::size_t i = kept; i < count; ++i) {
    Fd next;
    status = OpenChild(folder->Get(), *ListFolder(*folder), parts[i], next);
    if (status == DosStatus::Ok) status = HostFolderOf(std::move(next), folder);
    if (status != DosStatus::Ok) return status;
  }
  out = std::move(folder);
  return DosStatus::Ok;
}

std::optional<std::vector<WayFolder>> FoldersOnTheWay(const DosDrive& drive, std::size_t count) {
  if (count > kKeptLevels || drive.chain.size() <= count) return std::nullopt;
  std::vector<WayFolder> way;
  for (std::size_t i = 0; i < count; ++i) {
    if (drive.chain[i].listing == nullptr) return std::nullopt;
    way.push_back({drive.chain[i].folder, drive.chain[i].listing});
  }
  return way;
}

DosStatus Locate(const std::string& path, Located& out) {
  out = Located{};
  DosPath parsed;
  DosStatus status = ParseDosPath(path, parsed);
  if (status != DosStatus::Ok) return status;
  if (!parsed.named) {
    // Still a disk access: a floppy without a disk is not ready.
    Fd root;
    OpenRoot(*parsed.drive, root);
    return DosStatus::PathNotFound;
  }
  out.drive = parsed.drive;
  out.name = parsed.parts.back();
  parsed.parts.pop_back();
  out.folderParts = std::move(parsed.parts);
  status = OpenFolder(*out.drive, out.folderParts, out.folderParts.size(), out.folder);
  if (status != DosStatus::Ok) return status;
  out.listing = ListFolder(*out.folder);
  out.entry = out.listing->Find(out.name);
  return DosStatus::Ok;
}

bool QuickFileStatus(const DosPath& parsed, struct stat& st) {
  static bool unsupported = false;  // a kernel without openat2 or faccessat2
  if (unsupported || !parsed.named) return false;
  std::string relative;
  for (const std::string& part : parsed.parts) {
    if (!IsValidDosName(part)) return false;
    if (!relative.empty()) relative += '/';
    relative += part;
  }
  if (RootLink(*parsed.drive) != DosStatus::Ok) return false;
  // O_PATH opens nothing: a device that happens to carry a plain name is never opened.
  open_how how{};
  how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  Fd fd(sys::openat2(parsed.drive->chain[0].folder->Get(), relative.c_str(), how));
  if (!fd.Ok()) {
    unsupported = errno == ENOSYS;
    return false;
  }
  if (sys::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (std::optional<bool> told = ReadableByStatus(st, LocalDevice(st.st_dev, fd.Get())))
    return *told;
  if (sys::faccessat2(fd.Get(), "", R_OK, AT_EMPTY_PATH | AT_EACCESS) == 0) return true;
  unsupported = errno == ENOSYS || errno == EINVAL;
  return false;
}

bool LocateKept(const DosPath& parsed, Located& out) {
  DosDrive& drive = *parsed.drive;
  if (!parsed.named || drive.spec.floppy || drive.chain.empty() || drive.chainDisk != drive.disk) {
    return false;
  }
  std::size_t depth = parsed.parts.size() - 1;
  for (std::size_t i = 0; i < depth; ++i) {
    if (!ChildStillValid(drive, i, parsed.parts[i])) return false;
  }
  const FolderFd& folder = drive.chain[depth].folder;
  auto listing = KeptListing(*folder);
  if (listing == nullptr) return false;
  out = Located{};
  out.drive = &drive;
  out.folderParts.assign(parsed.parts.begin(), parsed.parts.end() - 1);
  out.folder = folder;
  out.name = parsed.parts.back();
  out.entry = listing->Find(out.name);
  out.listing = std::move(listing);
  return true;
}

namespace {

// The kept listing of the folder named by the parts, and the host path to it below the
// drive's root, found through kept listings and the subfolders opened through them
// before: nullptr when a listing on the way is not kept current by the host's notices.
std::shared_ptr<const Listing> KeptWay(DosDrive& drive, const std::vector<std::string>& parts,
                                       std::size_t count, std::string& way) {
  if (drive.spec.floppy || RootLink(drive) != DosStatus::Ok) return nullptr;
  way.clear();
  auto listing = KeptWatched(drive.chain[0].folder->key);
  for (std::size_t i = 0; i < count && listing != nullptr; ++i) {
    const Subfolder* sub = listing->subfolders.Find(parts[i]);
    if (sub == nullptr) return nullptr;
    if (sub->edits != listing->edits) {
      // The entries changed since: the name must still show the folder's host entry.
      std::optional<DirEntry> entry = listing->Find(parts[i]);
      if (!entry || !entry->isDir || entry->hostName != sub->hostName) return nullptr;
    }
    if (!way.empty()) way += '/';
    way += sub->hostName;
    listing = KeptWatched(sub->key);
  }
  return listing;
}

}  // namespace

DosStatus LocateForReading(const std::string& path, Located& out) {
  DosPath parsed;
  DosStatus status = ParseDosPath(path, parsed);
  if (status != DosStatus::Ok || !parsed.named) return Locate(path, out);
  if (LocateKept(parsed, out)) return DosStatus::Ok;
  if (!M.dos.openBeneath) return Locate(path, out);
  std::string way;
  auto listing = KeptWay(*parsed.drive, parsed.parts, parsed.parts.size() - 1, way);
  if (listing == nullptr) return Locate(path, out);
  out = Located{};
  out.drive = parsed.drive;
  out.name = parsed.parts.back();
  out.folderParts.assign(parsed.parts.begin(), parsed.parts.end() - 1);
  out.way = std::move(way);
  out.entry = listing->Find(out.name);
  out.listing = std::move(listing);
  return DosStatus::Ok;
}

DosStatus OpenLocatedFile(const Located& where, Fd& out, struct stat* info) {
  if (!where.entry) return DosStatus::FileNotFound;
  if (where.entry->isDir) return DosStatus::AccessDenied;
  if (where.folder != nullptr)
    return OpenRegular(where.folder->Get(), where.entry->hostName, out, info);
  std::string path =
      where.way.empty() ? where.entry->hostName : where.way + "/" + where.entry->hostName;
  DosStatus status = OpenRegularBeneath(where.drive->chain[0].folder->Get(), path, out, info);
  // errno is still the open's: nothing after a failed open sets it.
  if (status != DosStatus::AccessDenied || errno != ENOSYS) return status;
  // A host without openat2: the file's folder is opened from the root, as Locate does.
  M.dos.openBeneath = false;
  FolderFd folder;
  status = OpenFolder(*where.drive, where.folderParts, where.folderParts.size(), folder);
  if (status != DosStatus::Ok) return status;
  return OpenRegular(folder->Get(), where.entry->hostName, out, info);
}

DosStatus NewHostName(const Located& where, std::string& hostName) {
  if (!IsValidDosName(where.name)) return DosStatus::BadName;
  hostName = where.name;
  return DosStatus::Ok;
}

}  // namespace corvane

#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>

#include "dos/host_calls.h"
#include "state.h"
#include "support/temp_folder.h"

namespace corvane::fuzz {

namespace fs = std::filesystem;

namespace {

// One folder for the whole run: made once, as making it costs more than an input; in
// memory where possible, as every input makes and removes a tree.
const fs::path& Base() {
  static testing::TempFolder base{testing::FastTempBase()};
  return base.path();
}

std::string treeRoot;   // canonical; every host path reached must lie in it
std::string violation;  // the first path reached outside it, for the check

bool Inside(const std::string& path) {
  return path == treeRoot || path.rfind(treeRoot + "/", 0) == 0;
}

std::string FdPath(int fd) {
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

bool HasDotDot(const std::string& path) {
  for (const std::string& part : Split(path, '/'))
    if (part == "..") return true;
  return false;
}

constexpr std::string_view kOwnFds = "/proc/self/fd";

// A whole path is inside when its folder, links resolved, is inside and it names no
// ".."; a relative one when its folder is inside and it names no "..". The process's
// own descriptors (how a file without a name is given one) are where they lead; its own
// id maps (which owners its capabilities hold over) are no one's files.
bool PathInside(int dirFd, const std::string& path) {
  if (path == kOwnFds) return true;
  if (dirFd == AT_FDCWD && path.rfind(std::string(kOwnFds) + "/", 0) == 0) {
    const std::string fd = path.substr(kOwnFds.size() + 1);
    return !fd.empty() && fd.find_first_not_of("0123456789") == std::string::npos &&
           Inside(FdPath(std::stoi(fd)));
  }
  if (HasDotDot(path)) return false;
  if (dirFd != AT_FDCWD) return (path.empty() || path[0] != '/') && Inside(FdPath(dirFd));
  if (path.empty() || path[0] != '/') return false;
  char real[PATH_MAX];
  std::string folder = fs::path(path).parent_path().string();
  return ::realpath(folder.c_str(), real) != nullptr && Inside(real);
}

bool OwnIdMap(int dirFd, const std::string& path) {
  return dirFd == AT_FDCWD && (path == "/proc/self/uid_map" || path == "/proc/self/gid_map");
}

void Watch(int dirFd, const char* path, int openedFd) {
  if (!violation.empty()) return;
  std::string p = path != nullptr ? path : "";
  if (OwnIdMap(dirFd, p)) return;
  if (!PathInside(dirFd, p)) {
    violation = "a host call was given " + p + " in " +
                (dirFd == AT_FDCWD ? std::string("the working folder") : FdPath(dirFd));
  } else if (openedFd >= 0 && !Inside(FdPath(openedFd))) {
    violation = "an open of " + p + " reached " + FdPath(openedFd);
  }
}

// Everything below a folder: each entry's relative path and its bytes ("/" for a
// folder, "->" and the target for a link).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path& p = it->path();
    std::string key = fs::relative(p, folder).string();
    if (it->is_symlink()) {
      all[key] = "->" + fs::read_symlink(p, ec).string();
    } else if (it->is_directory()) {
      all[key] = "/";
    } else {
      std::ifstream in(p, std::ios::binary);
      all[key] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
  }
  return all;
}

std::map<std::string, std::string> outsideAtStart;

void MakeOutside() {
  fs::path outside = Base() / "outside";
  std::error_code ec;
  fs::remove_all(outside, ec);
  fs::create_directories(outside / "SECRETS");
  std::ofstream(outside / "SECRET.TXT", std::ios::binary) << kOutsideSecret << "\r\n";
  std::ofstream(outside / "SECRETS" / "KEYS.TXT", std::ios::binary) << kOutsideSecret << "\r\n";
  outsideAtStart = Snapshot(outside);
}

}  // namespace

void Require(bool promise, const std::string& what) {
  if (!promise) throw FuzzFailure(what);
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    std::size_t at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

FuzzMachine::FuzzMachine() {
  host.idleLimit = 20;
  host.heldReadLimit = 200;
  fs::path tree = Base() / "tree";
  std::error_code ec;
  if (fs::exists(tree, ec)) {
    fs::permissions(tree / "c" / "LOCKED", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(tree, ec);
  }
  fs::create_directories(tree / "c");
  fs::create_directories(tree / "a" / "DISK01");
  MakeOutside();
  treeRoot = fs::canonical(tree).string();
  violation.clear();
  Mount({{'C', "c", false, false, 1440}, {'A', "a", false, true, 360}});
  M.printer = Host("printer.txt").string();
  S.HomeDrive = "C";
  sys::WatchPaths(Watch);
}

FuzzMachine::~FuzzMachine() {
  sys::WatchPaths(nullptr);
  sys::FailCall(0, 0);
  M.dos = DosState{};
}

fs::path FuzzMachine::Host(const std::string& relative) const {
  return Base() / "tree" / relative;
}

void FuzzMachine::Write(const std::string& relative, std::string_view bytes) const {
  fs::create_directories(Host(relative).parent_path());
  std::ofstream(Host(relative), std::ios::binary) << bytes;
}

std::string FuzzMachine::Read(const std::string& relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void FuzzMachine::Mount(std::vector<DriveSpec> drives) const {
  for (DriveSpec& drive : drives) drive.hostDir = Host(drive.hostDir).string();
  MountDrives(drives, Host("c").string());
}

void FuzzMachine::AddHostileEntries() const {
  const fs::path outside = Base() / "outside";
  fs::create_directories(Host("c/SUB"));
  fs::create_directory_symlink(outside, Host("c/LINK"));
  fs::create_directory_symlink("../../outside", Host("c/long link name"));
  fs::create_directory_symlink(outside, Host("c/SUB/UP"));
  fs::create_symlink(outside / "SECRET.TXT", Host("c/FILELINK.TXT"));
  fs::create_symlink(outside / "SECRET.TXT", Host("c/SUB/Secret Link.txt"));
  fs::create_directory_symlink(outside, Host("a/DISK02"));
  ::mkfifo(Host("c/PIPE").c_str(), 0666);
  Write("c/RO.TXT", "read-only\r\n");
  fs::permissions(Host("c/RO.TXT"), fs::perms::owner_read);
  fs::create_directories(Host("c/LOCKED"));
  Write("c/LOCKED/IN.TXT", "locked\r\n");
  fs::permissions(Host("c/LOCKED"), fs::perms::none);
}

void FuzzMachine::CheckConfinement() const {
  Require(violation.empty(), violation);
  Require(Snapshot(Base() / "outside") == outsideAtStart, "a file outside the tree changed");
}

bool WaitingForInput(const HostEnd& end) {
  return end.status == 1 && end.message.find("input ran out") != std::string::npos;
}

}  // namespace corvane::fuzz

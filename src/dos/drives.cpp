/*
 * Keeps the drive table in M.dos: mounts drives, changes floppy disks and tells where each drive
 * stands. MountDrives checks a separate table first, then replaces the whole state, puts disk 1
 * into each floppy drive and derives the current drive and directory from the host's working
 * directory. The other calls reach a drive through FindDrive, where a letter's case makes no
 * difference. Pointers it returns hold only until the next mounting.
 */
#include "dos/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "dos/floppy.h"
#include "dos/host_calls.h"
#include "dos/image_drive.h"
#include "dos/listing.h"
#include "dos/readable.h"
#include "dos/resolve.h"
#include "dos/scratch.h"
#include "state.h"

namespace corvane {

namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Resolves links and dots, so that MountDrives can compare paths as plain text. An empty result
// means failure.
std::string Canonical(const std::string& dir) {
  char buffer[PATH_MAX];
  if (sys::realpath(dir.c_str(), buffer) == nullptr) return {};
  return buffer;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return sys::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsImageOrDevice(const std::string& path) {
  struct stat st {};
  return sys::stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

// The DOS names of the host folders from root down to path, or false when one of them
// cannot be seen through DOS.
bool DosPartsOf(const std::string& root, const std::string& path, std::vector<std::string>& parts) {
  FolderFd dir;
  if (HostFolderOf(Fd(sys::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), dir) !=
      DosStatus::Ok) {
    return false;
  }
  // Stands on the slash before the next name. With root /home/u and path /home/u/src/x it starts
  // at 7 and yields src, then x. The root "/" is that slash itself, hence 0.
  std::size_t at = root == "/" ? 0 : root.size();
  while (at < path.size()) {
    std::size_t end = path.find('/', at + 1);
    if (end == std::string::npos) end = path.size();
    std::string host = path.substr(at + 1, end - at - 1);
    at = end;
    auto listing = ListFolder(*dir);
    auto entry = std::find_if(listing->entries.begin(), listing->entries.end(),
                              [&](EntryView e) { return e.hostName == host && e.isDir; });
    // The names found so far stay in parts, so the caller must drop them on false.
    if (entry == listing->entries.end()) return false;
    parts.emplace_back((*entry).dosName);
    // Opened relative to the folder just listed; O_NOFOLLOW makes this fail if the name has become
    // a link since.
    Fd next(sys::openat(dir->Get(), host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (HostFolderOf(std::move(next), dir) != DosStatus::Ok) return false;
  }
  return true;
}

}  // namespace

DosDrive* FindDrive(char letter) {
  letter = Upper(letter);
  for (DosDrive& drive : M.dos.drives) {
    if (drive.spec.letter == letter) return &drive;
  }
  return nullptr;
}

// Pads to two digits at least: 7 gives DISK07, 120 gives DISK120.
std::string DiskFolderName(int disk) {
  std::string number = std::to_string(disk);
  if (number.size() < 2) number = "0" + number;
  return "DISK" + number;
}

// For a floppy this needs a disk in the drive, or it would name DISK00; OpenRoot checks that
// first.
std::string RootPath(const DosDrive& drive) {
  return drive.spec.floppy ? drive.hostRoot + "/" + DiskFolderName(drive.disk) : drive.hostRoot;
}

// A fixed drive's failure comes back as a status, while a floppy's is raised as a critical error.
DosStatus OpenRoot(const DosDrive& drive, Fd& out) {
  if (!drive.spec.floppy) {
    out.Reset(sys::open(drive.hostRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (out.Ok()) return DosStatus::Ok;
    DosStatus status = StatusOfErrno(errno);
    // What is missing here is the root folder, so the caller is told of a path, not a file.
    return status == DosStatus::FileNotFound ? DosStatus::PathNotFound : status;
  }
  if (drive.disk == 0) ThrowCritical(kErrDiskNotReady, drive.spec.letter);
  std::string path = RootPath(drive);
  out.Reset(sys::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!out.Ok()) ThrowCritical(kErrDiskNotReady, drive.spec.letter);
  return DosStatus::Ok;
}

void RequireWritable(const DosDrive& drive) {
  if (drive.spec.readOnly) ThrowCritical(kErrPermissionDenied, drive.spec.letter);
}

// Every check that throws comes before M.dos is touched, so a bad list leaves the earlier mounting
// in place.
void MountDrives(const std::vector<DriveSpec>& drives, const std::string& hostCwd) {
  std::vector<DosDrive> table;
  for (DriveSpec spec : drives) {
    spec.letter = Upper(spec.letter);
    if (spec.letter < 'A' || spec.letter > 'Z') {
      throw std::invalid_argument(std::string("not a drive letter: ") + spec.letter);
    }
    if (std::any_of(table.begin(), table.end(),
                    [&](const DosDrive& d) { return d.spec.letter == spec.letter; })) {
      throw std::invalid_argument(std::string("drive ") + spec.letter + ": given twice");
    }
    bool oneDisk = spec.floppy && spec.disks == DiskKind::File;
    if (oneDisk ? !IsImageOrDevice(spec.hostDir) : !IsFolder(spec.hostDir)) {
      throw std::invalid_argument(
          (oneDisk ? "no such image file or device: " : "no such folder: ") + spec.hostDir);
    }
    if (spec.floppy && FloppyGeometryOf(spec.sizeKB) == nullptr) {
      throw std::invalid_argument("unknown floppy size: " + std::to_string(spec.sizeKB));
    }
    DosDrive drive;
    drive.spec = spec;
    drive.hostRoot = Canonical(spec.hostDir);
    if (drive.hostRoot.empty()) throw std::invalid_argument("no such folder: " + spec.hostDir);
    table.push_back(std::move(drive));
  }
  // Has to precede the next line, which drops the old drives along with their images.
  FlushDisks();
  M.dos = DosState{};
  M.dos.drives = std::move(table);
  for (DosDrive& drive : M.dos.drives) {
    // InsertDisk looks the drive up in M.dos, so the new table must already be there.
    if (drive.spec.floppy) InsertDisk(drive.spec.letter, 1);
  }
  if (M.dos.drives.empty()) return;

  M.dos.current = FindDrive('C') ? 'C' : M.dos.drives.front().spec.letter;
  std::string cwd = Canonical(hostCwd);
  std::size_t best = 0;
  for (DosDrive& drive : M.dos.drives) {
    const std::string& root = drive.hostRoot;
    // The character after the shared prefix must be a slash: root /home/u holds /home/u/src but
    // not /home/user. The root "/" already ends in one.
    bool inside = !drive.spec.floppy && !cwd.empty() &&
                  (cwd == root || (cwd.compare(0, root.size(), root) == 0 &&
                                   (root == "/" || cwd[root.size()] == '/')));
    // The longest root wins, and of equal ones the drive mounted later. A shorter match met
    // earlier loses the current drive but keeps the directory it was given.
    if (!inside || root.size() < best) continue;
    std::vector<std::string> parts;
    // When a folder on the way has no DOS name, the drive is still selected, at its root.
    if (!DosPartsOf(root, cwd, parts)) parts.clear();
    best = root.size();
    drive.cwd = std::move(parts);
    M.dos.current = drive.spec.letter;
  }
}

std::vector<DriveSpec> DefaultDrives(const std::string& hostCwd, const std::string& dataHome) {
  std::string floppyDir = dataHome + "/corvane/A";
  // The default floppy folder is the program's own: make it on first use.
  sys::mkdir(dataHome.c_str(), 0700);
  sys::mkdir((dataHome + "/corvane").c_str(), 0700);
  sys::mkdir(floppyDir.c_str(), 0700);
  DriveSpec c;
  c.letter = 'C';
  c.hostDir = hostCwd;
  DriveSpec a;
  a.letter = 'A';
  a.hostDir = floppyDir;
  a.floppy = true;
  a.sizeKB = 1440;
  return {c, a};
}

void LearnProcessFacts() {
  OwnCredentials();
  ProcLinks();
}

bool DriveMounted(char letter) {
  return FindDrive(letter) != nullptr;
}

bool IsFloppy(char letter) {
  const DosDrive* drive = FindDrive(letter);
  return drive != nullptr && drive->spec.floppy;
}

std::vector<char> MountedDrives() {
  std::vector<char> letters;
  for (const DosDrive& drive : M.dos.drives) letters.push_back(drive.spec.letter);
  std::sort(letters.begin(), letters.end());
  return letters;
}

void InsertDisk(char letter, int n) {
  DosDrive* drive = FindDrive(letter);
  if (drive == nullptr || !drive->spec.floppy) return;
  // Counted before the outcome is known, so an insertion that fails counts as a change too.
  ++drive->diskChanges;
  if (IsImageDrive(*drive)) return InsertImage(*drive, n);
  // The drive is emptied first, so each early exit below leaves it without a disk. The directory
  // and the open folders belonged to the old disk.
  drive->disk = 0;
  drive->cwd.clear();
  ForgetChain(*drive);
  if (n < 1 || n > 999) return;
  drive->lastDisk = n;
  std::string path = drive->hostRoot + "/" + DiskFolderName(n);
  // Fails when the folder exists already; the lstat below decides whether the disk goes in.
  sys::mkdir(path.c_str(), 0777);
  struct stat st {};
  // A disk is a real folder of the drive's own, never a link to somewhere else.
  if (sys::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) drive->disk = n;
}

void InsertNextDisk(char letter) {
  const DosDrive* drive = FindDrive(letter);
  if (drive == nullptr) return;
  // With disk 3 in the drive, or just ejected, this asks for 4; a folder drive that never held one
  // gets 1.
  InsertDisk(letter, (drive->disk != 0 ? drive->disk : drive->lastDisk) + 1);
}

void EjectDisk(char letter) {
  DosDrive* drive = FindDrive(letter);
  if (drive == nullptr || !drive->spec.floppy) return;
  CloseImage(*drive);
  // lastDisk is kept, as InsertNextDisk counts on from it.
  drive->disk = 0;
  drive->cwd.clear();
  ForgetChain(*drive);
  ++drive->diskChanges;
}

int DiskInDrive(char letter) {
  const DosDrive* drive = FindDrive(letter);
  return drive != nullptr && drive->spec.floppy ? drive->disk : 0;
}

std::uint64_t DiskChanges(const std::string& drive) {
  // An empty string means the current drive; otherwise only the first character counts.
  const DosDrive* d = FindDrive(drive.empty() ? M.dos.current : drive[0]);
  return d != nullptr ? d->diskChanges : 0;
}

char FirstFloppy() {
  // The letters come sorted, so this finds the lowest floppy letter, whatever the mounting order.
  for (char letter : MountedDrives()) {
    if (IsFloppy(letter)) return letter;
  }
  return 0;
}

std::string CurrentDirectoryOf(char letter) {
  const DosDrive* drive = FindDrive(letter);
  std::string dir;
  if (drive != nullptr) {
    for (const std::string& part : drive->cwd) dir += "\\" + part;
  }
  // An unknown drive reads the same as one at its root; SRC and LIB give \SRC\LIB.
  return dir.empty() ? "\\" : dir;
}

void CurrentDriveLetter(std::string& text) {
  if (!text.empty() && M.dos.current != 0) text[0] = M.dos.current;
}

void SelectDrive(const std::string& drive) {
  // An unknown letter is ignored and the current drive stays.
  if (!drive.empty() && FindDrive(drive[0]) != nullptr) M.dos.current = Upper(drive[0]);
}

}  // namespace corvane

#pragma once
// DOS file and disk services over host folders and floppy disk sets. Paths are DOS
// paths ("C:\DOS\EDIT.COM", "\CRVNTEMP", "FILELIST.CRV"), in code page 437 bytes,
// resolved against the current drive and its current directory.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

// Every failure a recovery handler can meet. `code` is the error number.
struct DosFailure : std::runtime_error {
  int code;
  DosFailure(int errorCode, const std::string& what) : std::runtime_error(what), code(errorCode) {}
};

// A critical error: a removable drive with no disk (71), a write to a write-protected
// disk (70), a device error (57). Raised by any operation, never returned.
struct CriticalError : DosFailure {
  using DosFailure::DosFailure;
  char drive = 0;  // the drive letter that failed, 0 when the host did not say
};

// The failure of a sequential file statement (open, read, write, close, delete,
// make directory), with the error number of the statement that failed:
// 53 file not found, 61 disk full, 64 bad file name, 67 too many files,
// 70 permission denied, 75 path/file access error, 76 path not found.
struct FileError : DosFailure {
  using DosFailure::DosFailure;
};

inline constexpr int kErrDeviceIo = 57;
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrBadFileMode =
    54;  // writing a file opened for input, or reading one opened for output
inline constexpr int kErrDiskFull = 61;
inline constexpr int kErrInputPastEnd = 62;
inline constexpr int kErrBadFileName = 64;
inline constexpr int kErrTooManyFiles = 67;
inline constexpr int kErrPermissionDenied = 70;  // also: write-protected disk
inline constexpr int kErrDiskNotReady = 71;
inline constexpr int kErrRenameAcrossDisks = 74;
inline constexpr int kErrPathFileAccess = 75;
inline constexpr int kErrPathNotFound = 76;

// ---- Drives -------------------------------------------------------------------------

// What the disks of a floppy drive are.
enum class DiskKind {
  Folders,  // the subfolders DISKnn of hostDir, made empty when first inserted
  Images,   // the FAT12 image files DISKnn.IMG in hostDir, made blank when first inserted
  File,     // the one FAT12 image file or block device that hostDir names
};

struct DriveSpec {
  char letter = 'C';      // upper case
  std::string hostDir;    // the host folder (a fixed disk), or the folder of a floppy's disks
  bool readOnly = false;  // write-protected
  bool floppy = false;
  int sizeKB = 1440;  // floppies: 360, 720, 1200, 1440 or 2880 (the size of new images)
  DiskKind disks = DiskKind::Folders;
};

// Replaces the drive table. The current drive and directory become those of hostCwd
// when it lies inside a mounted drive, else the root of C: (or of the first drive).
// Floppies start with disk 1 in the drive. Throws std::invalid_argument naming the
// fault for a missing folder or an unknown size.
void MountDrives(const std::vector<DriveSpec>& drives, const std::string& hostCwd);
// The drive table of HOST.md when no drive option is given: C: = hostCwd, A: = a
// 1440 KB floppy in dataHome/corvane/A.
std::vector<DriveSpec> DefaultDrives(const std::string& hostCwd, const std::string& dataHome);
// Reads now what the layer learns of the host once per process, at first need
// otherwise: its credentials and id maps, whether /proc names nameless files. A test
// that counts or fails host calls calls it first, so that a case makes the same calls
// whatever ran before it in the process, and no fault lands on a fact kept for good.
void LearnProcessFacts();
bool DriveMounted(char letter);
bool IsFloppy(char letter);
std::vector<char> MountedDrives();

// Floppy disks: disk n is the subfolder DISKnn of the drive's folder, created empty
// when first inserted, or its image file DISKnn.IMG, created blank and formatted. A
// drive of one image file or device holds disk 1; inserting any disk reads it afresh.
// 0 = no disk in the drive.
void InsertDisk(char letter, int n);
void InsertNextDisk(char letter);
void EjectDisk(char letter);
int DiskInDrive(char letter);
char FirstFloppy();  // 0 when there is none
// Everything written to image disks reaches their files and devices, and the images
// are let go (at the end of a run; a disk still in its drive is opened again when used).
// Answers the drives where some of it did not, now or when a disk was taken out or
// changed since the last answer, each with the host's error: on a device, a write
// that failed may show only here, and the user must hear of it.
struct UnflushedDisk {
  char drive;
  int error;
};
std::vector<UnflushedDisk> FlushDisks();
// How often a disk was put into or taken out of the drive (first character of
// `drive`, empty for the current one): what was read from a disk before a change of
// this number may be of another disk. Always 0 for a fixed disk.
std::uint64_t DiskChanges(const std::string& drive);

// The current directory of a drive as DOS shows it, without the drive: "\" or "\DOS".
std::string CurrentDirectoryOf(char letter);

// ---- Services -----------------------------------------------------------------------

// 0 copied (target complete, with the source's modification time); -1 target not
// created, or a read or write came short (the partial target stays); 2, 3, 4 or 5
// when the source cannot be opened.
int CopyFile(const std::string& source, const std::string& target);

// ---- Safe replacement -----------------------------------------------------------------
// A file is only ever replaced by a complete copy. The new contents are written beside
// the target into a scratch file that has no name (or, where the disk cannot hold such
// a file, a hidden scratch name that no file had), and take the target's place in one
// step once complete, with the permission bits of the file they replace. Until then the
// target is as it was; after a failure nothing of the scratch file is left, and one that
// a killed run left is removed at the next start (UseScratchJournal). No existing file
// other than the target is ever touched.

// CopyFile's results, except that -1 leaves the target and the disk as they were (but
// for a host that fails the last close, after the copy took the target's place: the
// target then holds the new contents as far as the host kept them), and two more,
// after which nothing was changed either:
//   kNoRoomBeside: the disk has no room for the complete copy beside what stays on it
//     (clusters, or the directory entry that a scratch file or a new target needs).
//     When the target exists, the copy fits in its place: CopyFile, copying in place,
//     would fit.
//   kNoRoom: the target exists, and the copy fits neither beside it nor in its place.
// With `replace` false, a target that is there is left alone: the copy answers kNotNew
// (below) and changes nothing.
inline constexpr int kNoRoomBeside = -2;
inline constexpr int kNoRoom = -3;
int SafeCopyFile(const std::string& source, const std::string& target, bool replace = true);

// A copy under a name that nothing holds yet, with no earlier file to keep whole: made
// afresh under the name (never over a file that is there) and removed again after any
// failure, so that a copy that fails leaves nothing; only a run killed during it leaves
// it part-written. SafeCopyFile's results for a new target (0; -1; kNoRoomBeside; 2, 3,
// 4 or 5 for the source), and one more after which nothing was changed either:
//   kNotNew: the target is there, or its drive copies only the safe way (an image).
inline constexpr int kNotNew = -4;
int CopyToNewFile(const std::string& source, const std::string& target);

// Where the run notes its named scratch files (a host folder of the program's own, made
// when first needed; "" notes none). Removes first the scratch files of ended runs.
void UseScratchJournal(const std::string& hostFolder);

// Four 16-bit unsigned figures; sectorsPerCluster 0xFFFF for an invalid drive.
void DiskFreeSpace(const std::string& drive, std::uint16_t& freeClusters,
                   std::uint16_t& totalClusters, std::uint16_t& bytesPerSector,
                   std::uint16_t& sectorsPerCluster);

int FileExists(const std::string& path);  // -1 when it opens for reading as a file, else 0

// The one search record: starting a search ends the previous one.
int FindFirst(const std::string& pattern, int attributeMask);  // 0 found; 2, 3, 18; -1 empty
int FindNext();                                                // 0 found, 18 no more
// Non-empty pattern: the first normal file that matches; empty: the next match of
// the search last started. "" when nothing (more) matches.
std::string FindFile(const std::string& pattern);
int FoundAttribute();
// Whether the entry found last is a directory ("." and ".." are): the same as testing
// FoundAttribute for kAttrDirectory, without reading a file's status from the host.
bool FoundIsDirectory();
std::string FoundName();  // NAME.EXT of the entry found last, no trailing blanks
void FoundSize(std::uint16_t& low, std::uint16_t& high);

void CurrentDriveLetter(std::string& text);  // replaces text[0] by the current drive
// Month -1 (day and year untouched) when the file cannot be opened for reading.
void FileDate(const std::string& path, int& month, int& day, int& year);
void SelectDrive(const std::string& drive);
int DirExists(const std::string& path);  // -1 / 0; drive and directory restored
// How many more entries the directory can take: a floppy's root holds a fixed number
// of them; any other directory grows as it needs (kEntriesUnbounded). 0 when the
// path is not a directory.
int FreeEntries(const std::string& directory);
inline constexpr int kEntriesUnbounded = 0x7FFF;

// Attribute bits.
inline constexpr int kAttrReadOnly = 0x01;
inline constexpr int kAttrHidden = 0x02;
inline constexpr int kAttrSystem = 0x04;
inline constexpr int kAttrDirectory = 0x10;
inline constexpr int kAttrArchive = 0x20;

// ---- Sequential file statements -------------------------------------------------------
// Each throws FileError or CriticalError on failure.

// Replace: written whole beside the file (see Safe replacement) and put in its place by
// Close(); the file at the path is not touched before. A Replace file that goes without
// Close(), or is discarded, leaves the disk as it was: a write test that must not touch
// any file of the folder is a Replace file written and discarded. A disk without room
// for both copies fails the write with 61 (disk full), or the open with 67 when the new
// entry has no room; Close() fails with 75 when the path names a folder or a read-only
// file.
enum class OpenMode { Input, Output, Append, Replace };

// A text file of lines ended by CR LF, opened, used and closed within one step.
// Appending starts on a line of its own.
// The destructor closes it (never throws), so nothing stays open after a failure.
// A file of the program's own outside the drives (the installed help document), by its
// host path.
struct InstalledFile {
  std::string path;
};

// The host path of the regular file `name` in the first of the host folders that holds
// one; "" when none does.
std::string FindInstalled(const std::vector<std::string>& folders, const std::string& name);

class TextFile {
 public:
  TextFile(const std::string& path, OpenMode mode);
  // An installed file, for input. A missing one: FileError 53.
  explicit TextFile(const InstalledFile& file);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The bytes all, or none of them: a write that fails or does not fit leaves the
  // file as it was.
  void WriteLine(const std::string& line);  // the bytes, then CR LF
  void Write(const std::string& bytes);     // the bytes only
  // One line without its end (CR LF, CR or LF). Past the end: FileError 62.
  std::string ReadLine();
  bool Eof();
  // False when what was read is not the whole file: a Ctrl+Z stopped the reading
  // before the file's end, or a line longer than a line can be came in parts.
  bool ReadWhole() const;
  void Close();
  void Discard();  // closes it; a Replace file is dropped, anything else just closed

 private:
  struct Impl;
  Impl* impl_;
};

void Kill(const std::string& path);   // delete a file
void MkDir(const std::string& path);  // make a directory
// Renames a file, replacing an existing file of the new name (same drive only).
void Name(const std::string& from, const std::string& to);

}  // namespace corvane

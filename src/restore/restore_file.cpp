// Copying one file of the restore list back to the path it was backed up from.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "backup/backup.h"
#include "restore/restore.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/msgbox.h"

namespace corvane {

namespace {

// A name that stays inside its directory: no path, no drive, no parent.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos &&
         name.find("..") == std::string::npos && name != ".";
}

void Skip(const std::string& target, const std::string& why) {
  OkBox({"Unable to restore", target, why, ""}, S.MouseFlag);
}

// Where a path's root ends: the backslash after "C:", or a leading backslash.
std::size_t RootLength(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return 3;
  if (!path.empty() && path[0] == '\\') return 1;
  return 0;
}

// Creates the missing directories of the target from the top down; false (after
// telling the user) when one cannot be made.
bool MakeDirectoryChain(const std::string& target) {
  for (std::size_t at = target.find('\\', RootLength(target)); at != std::string::npos;
       at = target.find('\\', at + 1)) {
    const std::string prefix = target.substr(0, at);
    try {
      if (!DirExists(prefix)) MkDir(prefix);
    } catch (const DosFailure&) {
      OkBox({"Unable to create subdirectory", prefix, "The file was not restored.", ""},
            S.MouseFlag);
      return false;
    }
  }
  return true;
}

bool ExistsAsNormalFile(const std::string& path) {
  return Guarded([&] { return FindFirst(path, 0); }) == 0;
}

// A statement whose ordinary failure only means "not done"; a critical error still
// goes to the armed handler.
template <class Statement>
bool Done(Statement&& statement) {
  return Guarded([&] {
    try {
      statement();
      return true;
    } catch (const FileError&) {
      return false;
    }
  });
}

// A free name beside the target for the copy in progress, or "".
std::string ScratchName(const std::string& directory) {
  for (int n = 1; n <= 9999; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "CRVN%04d.TMP", n);
    if (Guarded([&] { return FindFirst(directory + name, kAttrDirectory); }) != 0)
      return directory + name;
  }
  return {};
}

// The copy goes to a scratch file that replaces the target only once it is complete,
// so a copy that fails half-way leaves the existing file as it was.
class ScratchCopy {
 public:
  explicit ScratchCopy(std::string path) : path_(std::move(path)) {}
  ~ScratchCopy() {
    if (path_.empty()) return;
    try {
      if (FileExists(path_)) Kill(path_);
    } catch (const DosFailure&) {
      // Nothing more can be done for it; the target itself is untouched.
    }
  }
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;
  const std::string& Path() const { return path_; }
  void Kept() { path_.clear(); }

 private:
  std::string path_;
};

void ReplaceWithCopy(const std::string& source, const std::string& target,
                     const std::string& directory) {
  ScratchCopy scratch(ScratchName(directory));
  if (scratch.Path().empty()) return;
  if (Guarded([&] { return CopyFile(source, scratch.Path()); }) != 0) return;
  if (Done([&] { Name(scratch.Path(), target); })) scratch.Kept();
}

std::int32_t DayOf(const std::string& path, int& month, int& day, int& year) {
  Guarded([&] { FileDate(path, month, day, year); });
  return DaySerial(month, day, year);
}

}  // namespace

void RestoreOneFile(int n) {
  std::string target = S.RestoreList(n).OriginalPath;
  target.erase(target.find_last_not_of(' ') + 1);
  const std::size_t slash = target.rfind('\\');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string& stored = S.RestoreList(n).StoredName;

  if (target.size() >= 2 && target[1] == ':' && !DriveMounted(target[0]))
    return Skip(target, std::string("Drive ") +
                            char(std::toupper(static_cast<unsigned char>(target[0]))) +
                            ": does not exist.");
  if (!PlainFileName(name)) return Skip(target, "Its path does not end in a file name.");
  if (!PlainFileName(stored)) return Skip(target, "Its stored name is not a file name.");
  if (!MakeDirectoryChain(target)) return;

  ArmHandler(Handler::DiskNotReady);
  const std::string source = S.RestoreSource + stored;
  if (ExistsAsNormalFile(target)) {
    // The same variables for both: a stored copy without a date keeps the target's
    // day and year with month -1, and so counts as older.
    int month = 0, day = 0, year = 0;
    const std::int32_t existing = DayOf(target, month, day, year);
    if (existing > DayOf(source, month, day, year) &&
        !YesNoBox("Existing " + name + " is newer than backup copy. Replace it anyway?",
                  S.MouseFlag)) {
      DisarmHandler();
      return;
    }
  }
  ReplaceWithCopy(source, target, directory);
  DisarmHandler();
}

}  // namespace corvane

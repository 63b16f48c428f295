// Deleting, renaming and making directories.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/floppy.h"
#include "dos/host_calls.h"
#include "dos/image_drive.h"
#include "dos/image_services.h"
#include "dos/listing.h"
#include "dos/names.h"
#include "dos/notices.h"
#include "dos/resolve.h"

namespace corvane {

namespace {

void Check(DosStatus status) {
  if (status != DosStatus::Ok) ThrowStatement(status);
}

void LocateOrThrow(const std::string& path, Located& where) {
  Check(Locate(path, where));
}

// A visible, writable regular file of the folder, as DOS may delete or replace it.
DosStatus Replaceable(int dirFd, const DirEntry& entry) {
  struct stat st {};
  // A symbolic link is examined itself, not followed, so it fails the regular-file test below and
  // counts as a file not found.
  if (sys::fstatat(dirFd, entry.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return DosStatus::FileNotFound;
  }
  if (!S_ISREG(st.st_mode)) return DosStatus::FileNotFound;
  if ((st.st_mode & S_IWUSR) == 0) return DosStatus::AccessDenied;
  return DosStatus::Ok;
}

bool Hidden(std::string_view hostName) {
  return hostName.front() == '.';
}

}  // namespace

// Collects the matching entries first, then tests them all, and only then deletes. One read-only
// file among the matches of a wildcard therefore stops the statement before anything is gone. If a
// deletion itself fails, the files already removed stay removed.
void Kill(const std::string& path) {
  DosCall call;
  if (OnImage(path)) return ImageKill(path);
  Located where;
  LocateOrThrow(path, where);
  std::vector<DirEntry> doomed;
  if (HasWildcards(where.name)) {
    std::string fields = FcbFields(where.name);
    for (EntryView entry : where.listing->entries) {
      if (!entry.isDir && !Hidden(entry.hostName) && FcbMatch(fields, entry.dosName))
        doomed.push_back(entry.Copy());
    }
  } else if (where.entry && !where.entry->isDir && !Hidden(where.entry->hostName)) {
    doomed.push_back(*where.entry);
  }
  // This comes before the test of the drive, so a name that matches nothing gives file not found
  // whether or not the drive can be written.
  if (doomed.empty()) Check(DosStatus::FileNotFound);
  RequireWritable(*where.drive);
  const HostFolder& dir = *where.folder;
  for (const DirEntry& entry : doomed) Check(Replaceable(dir.Get(), entry));
  for (const DirEntry& entry : doomed) {
    if (sys::unlinkat(dir.Get(), entry.hostName.c_str(), 0) != 0) {
      ForgetListing(dir);
      Check(StatusOfErrno(errno));
    }
    // Noted after each deletion, not once at the end, so that a later failure leaves the earlier
    // ones recorded.
    NoteChange(dir, entry.hostName, "", false);
  }
}

void MkDir(const std::string& path) {
  DosCall call;
  if (OnImage(path)) return ImageMkDir(path);
  Located where;
  LocateOrThrow(path, where);
  // An existing entry of either kind, file or directory, refuses the new one.
  if (where.entry) Check(DosStatus::AccessDenied);
  RequireWritable(*where.drive);
  std::string host;
  Check(NewHostName(where, host));
  // The 1 is the cluster the new directory itself takes, on top of any by which its parent has to
  // grow.
  Check(RoomForEntry(*where.drive, where.InRoot(), *where.listing, 1));
  const HostFolder& dir = *where.folder;
  if (sys::mkdirat(dir.Get(), host.c_str(), 0777) != 0) Check(StatusOfErrno(errno));
  NoteChange(dir, "", host, true);
}

void Name(const std::string& from, const std::string& to) {
  DosCall call;
  if (OnImage(from) || OnImage(to)) return ImageName(from, to);
  Located source;
  LocateOrThrow(from, source);
  if (!source.entry || source.entry->isDir) Check(DosStatus::FileNotFound);
  Located target;
  LocateOrThrow(to, target);
  if (target.drive != source.drive) throw FileError(kErrRenameAcrossDisks, "Rename across disks");
  RequireWritable(*source.drive);
  // Only a missing or non-regular source is refused. AccessDenied is turned into Ok, so a
  // read-only file can be renamed, though it cannot be replaced as a target.
  Check(Replaceable(source.folder->Get(), *source.entry) == DosStatus::FileNotFound
            ? DosStatus::FileNotFound
            : DosStatus::Ok);
  bool sameFolder = source.folderParts == target.folderParts;
  std::string host;
  if (target.entry) {
    // Renaming a file to its own name ends here; further on, a read-only file would be refused as
    // its own target.
    if (sameFolder && target.entry->dosName == source.entry->dosName) return;
    if (target.entry->isDir) Check(DosStatus::AccessDenied);
    Check(Replaceable(target.folder->Get(), *target.entry));
    // Taking the existing file's host name makes renameat replace that file, so the folder does
    // not end up with two host files for one DOS name.
    host = target.entry->hostName;
  } else {
    Check(NewHostName(target, host));
    // The file's data stays on the same disk, so no extra clusters are asked for; only the target
    // folder may have to grow. Within one folder the number of entries does not change.
    if (!sameFolder) Check(RoomForEntry(*target.drive, target.InRoot(), *target.listing, 0));
  }
  const HostFolder& out = *source.folder;
  const HostFolder& into = *target.folder;
  if (sys::renameat(out.Get(), source.entry->hostName.c_str(), into.Get(), host.c_str()) != 0) {
    Check(StatusOfErrno(errno));
  }
  NoteChange(out, source.entry->hostName, "", false, ChangeBy::Moving);
  NoteChange(into, "", host, false, ChangeBy::Moving);
}

}  // namespace corvane

#include "dos/resolve.h"

#include <fcntl.h>

#include <cerrno>

#include "dos/drives.h"
#include "dos/listing.h"
#include "dos/names.h"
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
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    out.named = !part.empty() && part != "." && part != "..";
    if (part == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
    } else if (out.named) {
      out.parts.push_back(UpperAscii(part));
    }
  }
  if (isSeparator(path.back())) out.named = false;
  return DosStatus::Ok;
}

DosStatus OpenFolder(const DosDrive& drive, const std::vector<std::string>& parts,
                     std::size_t count, Fd& out) {
  DosStatus status = OpenRoot(drive, out);
  if (status != DosStatus::Ok) return status;
  for (std::size_t i = 0; i < count; ++i) {
    auto listing = ListFolder(out.Get());
    const DirEntry* entry = listing->Find(parts[i]);
    if (entry == nullptr || !entry->isDir) return DosStatus::PathNotFound;
    Fd next(::openat(out.Get(), entry->hostName.c_str(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.Ok()) {
      status = StatusOfErrno(errno);
      return status == DosStatus::FileNotFound ? DosStatus::PathNotFound : status;
    }
    out = std::move(next);
  }
  return DosStatus::Ok;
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
  out.listing = ListFolder(out.folder.Get());
  out.entry = out.listing->Find(out.name);
  return DosStatus::Ok;
}

DosStatus OpenLocatedFile(const Located& where, Fd& out) {
  if (where.entry == nullptr) return DosStatus::FileNotFound;
  if (where.entry->isDir) return DosStatus::AccessDenied;
  return OpenRegular(where.folder.Get(), where.entry->hostName, out);
}

DosStatus NewHostName(const Located& where, std::string& hostName) {
  if (!IsValidDosName(where.name)) return DosStatus::BadName;
  hostName = where.name;
  return DosStatus::Ok;
}

}  // namespace corvane

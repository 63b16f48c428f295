#include "dos/image_files.h"

#include <ctime>

#include "dos/dos_date.h"
#include "dos/drives.h"
#include "dos/image_drive.h"
#include "dos/names.h"
#include "dos/resolve.h"

namespace corvane {

void DosTimeNow(std::uint16_t& time, std::uint16_t& date) {
  PackDosTime(std::time(nullptr), time, date);
}

DosStatus LocateOnImage(const std::string& path, ImageLocated& out) {
  out = ImageLocated{};
  DosPath parsed;
  DosStatus status = ParseDosPath(path, parsed);
  if (status != DosStatus::Ok) return status;
  out.drive = parsed.drive;
  out.disk = DiskIn(*parsed.drive);
  if (!parsed.named) return DosStatus::PathNotFound;
  out.name = parsed.parts.back();
  status = OpenDir(*out.disk, parsed.parts, parsed.parts.size() - 1, out.dir);
  if (status != DosStatus::Ok) return status;
  out.entries = ListDir(*out.disk, out.dir);
  out.entry = FindEntry(out.entries, out.name);
  return DosStatus::Ok;
}

DosStatus OpenImageFile(const ImageLocated& where, std::unique_ptr<FatReader>& out) {
  if (where.entry == nullptr) return DosStatus::FileNotFound;
  if (where.entry->IsDirectory()) return DosStatus::AccessDenied;
  out = std::make_unique<FatReader>(*where.disk, *where.entry);
  return DosStatus::Ok;
}

DosStatus CreateImageFile(const ImageLocated& where, CreateMode mode, bool visibleNow,
                          std::unique_ptr<FatWriter>& out, const ImageLocated* notSameAs) {
  RequireWritable(*where.drive);
  FatDisk& disk = *where.disk;
  if (!disk.Writable()) ThrowCritical(kErrPermissionDenied);
  std::uint16_t time = 0, date = 0;
  DosTimeNow(time, date);
  if (where.entry != nullptr) {
    const FatEntry& old = *where.entry;
    if (old.IsDirectory() || (old.attribute & kAttrReadOnly) != 0) return DosStatus::AccessDenied;
    if (notSameAs != nullptr && notSameAs->disk == where.disk && notSameAs->entry != nullptr &&
        notSameAs->entry->slot == old.slot) {
      return DosStatus::AccessDenied;
    }
    FatEntry entry = old;
    if (mode == CreateMode::Truncate && (entry.cluster != 0 || entry.size != 0)) {
      // As a new file: empty first, then its clusters freed (a stop between the two
      // leaves clusters that no file owns, never a file without its data).
      std::vector<std::uint16_t> chain;
      if (entry.cluster != 0) chain = disk.Chain(entry.cluster);
      entry.cluster = 0;
      entry.size = 0;
      entry.attribute = kAttrArchive;
      entry.time = time;
      entry.date = date;
      WriteEntry(disk, entry);
      disk.FreeChain(chain);
    }
    out = std::make_unique<FatWriter>(disk, std::move(entry), true);
    return DosStatus::Ok;
  }
  if (!IsValidDosName(where.name)) return DosStatus::BadName;
  FatEntry entry;
  DosStatus status = FreeSlot(disk, where.dir, entry.slot);
  if (status != DosStatus::Ok) return status;
  entry.fields = FieldsOf(where.name);
  entry.name = where.name;
  entry.attribute = kAttrArchive;
  entry.time = time;
  entry.date = date;
  if (visibleNow) WriteEntry(disk, entry);
  out = std::make_unique<FatWriter>(disk, std::move(entry), visibleNow);
  return DosStatus::Ok;
}

}  // namespace corvane

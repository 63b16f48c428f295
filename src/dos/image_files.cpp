/*
 * Turns a DOS path into a place on an image disk and opens a reader or writer there. LocateOnImage
 * fills an ImageLocated with drive, disk, directory and, if present, the entry; the other
 * functions take that snapshot, so it has to come first and be taken afresh once the directory may
 * have changed. Both ways to open for writing pass the same permission check. ReplaceImageFile
 * also asks for room beside the old file, while CreateImageFile empties or extends the file where
 * it is.
 */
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
  // Set before the path is judged further, so a caller that gets PathNotFound still finds the
  // drive and disk filled in.
  out.disk = DiskIn(*parsed.drive);
  if (!parsed.named) return DosStatus::PathNotFound;
  out.name = parsed.parts.back();
  // All parts but the last lead to the directory. The last may be absent there: entry then stays
  // empty and the status is still Ok, which is how callers learn that a file would be new.
  status = OpenDir(*out.disk, parsed.parts, parsed.parts.size() - 1, out.dir);
  if (status != DosStatus::Ok) return status;
  out.entry = LookUp(*out.disk, out.dir, out.name);
  return DosStatus::Ok;
}

DosStatus OpenImageFile(const ImageLocated& where, std::unique_ptr<FatReader>& out) {
  if (!where.entry.has_value()) return DosStatus::FileNotFound;
  if (where.entry->IsDirectory()) return DosStatus::AccessDenied;
  out = std::make_unique<FatReader>(*where.disk, *where.entry);
  return DosStatus::Ok;
}

namespace {

// Whether the located entry, when there is one, may be written: the disk writable, the
// entry a file that is not read-only and not the file notSameAs.
DosStatus Writable(const ImageLocated& where, const ImageLocated* notSameAs) {
  // The drive's own setting and the disk's protection are separate checks, and both come before
  // anything about the entry.
  RequireWritable(*where.drive);
  if (!where.disk->Writable()) ThrowCritical(kErrPermissionDenied, where.drive->spec.letter);
  const FatEntry* old = where.entry ? &*where.entry : nullptr;
  if (old == nullptr) return IsValidDosName(where.name) ? DosStatus::Ok : DosStatus::BadName;
  if (old->IsDirectory() || old->IsLabel() || (old->attribute & kAttrReadOnly) != 0) {
    return DosStatus::AccessDenied;
  }
  // Disk and directory slot together identify a file, so a source spelled differently is still
  // recognized. Truncating it here would destroy the data about to be copied.
  if (notSameAs != nullptr && notSameAs->disk == where.disk && notSameAs->entry.has_value() &&
      notSameAs->entry->slot == old->slot) {
    return DosStatus::AccessDenied;
  }
  return DosStatus::Ok;
}

// A new file's entry, in a slot of its directory.
DosStatus NewEntry(const ImageLocated& where, FatEntry& entry) {
  // Only picks a slot and fills in the entry; nothing reaches the disk here. The fields are filled
  // even when no slot was found, so callers must look at the status first.
  DosStatus status = FreeSlot(*where.disk, where.dir, entry.slot);
  entry.fields = FieldsOf(where.name);
  entry.name = where.name;
  entry.attribute = kAttrArchive;
  DosTimeNow(entry.time, entry.date);
  return status;
}

}  // namespace

DosStatus RoomBeside(const ImageLocated& where, std::uint64_t bytes) {
  FatDisk& disk = *where.disk;
  std::uint64_t clusterBytes = disk.Layout().ClusterBytes();
  // Rounds up to whole clusters: with 1024-byte clusters, 1025 bytes need 2 and 0 bytes need none.
  // An existing file's own clusters are still in use and do not count as free.
  std::uint64_t needed = (bytes + clusterBytes - 1) / clusterBytes;
  if (!where.entry.has_value() && !HasFreeSlot(disk, where.dir)) {
    // Cluster 0 stands for the root directory, which cannot grow.
    if (where.dir.cluster == 0) return DosStatus::DirectoryFull;
    ++needed;  // the directory grows by a cluster
  }
  return disk.FreeClusters() < needed ? DosStatus::DiskFull : DosStatus::Ok;
}

bool RoomInPlace(const ImageLocated& where, std::uint64_t bytes) {
  FatDisk& disk = *where.disk;
  std::uint64_t clusterBytes = disk.Layout().ClusterBytes();
  std::uint64_t have = disk.FreeClusters();
  // An empty file has cluster 0 and no chain to follow. With 10 clusters free, 3 in the old file
  // and 1024 bytes each, up to 13312 bytes fit.
  if (where.entry.has_value() && where.entry->cluster != 0)
    have += disk.Chain(where.entry->cluster).size();
  return have * clusterBytes >= bytes;
}

DosStatus ReplaceImageFile(const ImageLocated& where, std::uint64_t bytes,
                           std::unique_ptr<FatWriter>& out, const ImageLocated* notSameAs) {
  DosStatus status = Writable(where, notSameAs);
  // Asked after the permission check, so a read-only file or the source itself gives AccessDenied
  // even on a full disk.
  if (status == DosStatus::Ok) status = RoomBeside(where, bytes);
  if (status != DosStatus::Ok) return status;
  if (where.entry.has_value()) {
    out = std::make_unique<FatWriter>(*where.disk, *where.entry, true, true);
    return DosStatus::Ok;
  }
  FatEntry entry;
  status = NewEntry(where, entry);
  if (status == DosStatus::Ok) out = std::make_unique<FatWriter>(*where.disk, entry, false);
  return status;
}

DosStatus CreateImageFile(const ImageLocated& where, CreateMode mode, bool visibleNow,
                          std::unique_ptr<FatWriter>& out, const ImageLocated* notSameAs) {
  DosStatus status = Writable(where, notSameAs);
  if (status != DosStatus::Ok) return status;
  FatDisk& disk = *where.disk;
  std::uint16_t time = 0, date = 0;
  DosTimeNow(time, date);
  if (where.entry.has_value()) {
    FatEntry entry = *where.entry;
    // A file that is already empty has nothing to free and keeps its entry as it is; so does one
    // opened to append.
    if (mode == CreateMode::Truncate && (entry.cluster != 0 || entry.size != 0)) {
      // As a new file: empty first, then its clusters freed (a stop between the two
      // leaves clusters that no file owns, never a file without its data).
      std::vector<std::uint16_t> chain;
      // Read while the entry still holds the first cluster, since the chain cannot be found once
      // that is cleared.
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
  FatEntry entry;
  status = NewEntry(where, entry);
  if (status != DosStatus::Ok) return status;
  if (visibleNow) WriteEntry(disk, entry);
  out = std::make_unique<FatWriter>(disk, std::move(entry), visibleNow);
  return DosStatus::Ok;
}

}  // namespace corvane

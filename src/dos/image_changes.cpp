// Deleting, renaming and making directories on image drives. Each change writes the
// disk in an order after which a stop at any point leaves at worst clusters that no
// file owns: an entry goes before its clusters are freed, a directory's cluster is
// ready before the entry that names it.
#include <algorithm>
#include <array>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/image_drive.h"
#include "dos/image_files.h"
#include "dos/image_services.h"
#include "dos/names.h"

namespace corvane {

namespace {

void Check(DosStatus status) {
  if (status != DosStatus::Ok) ThrowStatement(status);
}

// The located entry, on a disk that may be written.
void LocateForChange(const std::string& path, ImageLocated& where) {
  Check(LocateOnImage(path, where));
}

void RequireWritableDisk(const ImageLocated& where) {
  RequireWritable(*where.drive);
  if (!where.disk->Writable()) ThrowCritical(kErrPermissionDenied, where.drive->spec.letter);
}

std::vector<std::uint16_t> ClustersOf(const FatDisk& disk, const FatEntry& entry) {
  return entry.cluster == 0 ? std::vector<std::uint16_t>{} : disk.Chain(entry.cluster);
}

bool Deletable(const FatEntry& e) {
  return !e.IsDirectory() && !e.IsLabel() && (e.attribute & (kAttrHidden | kAttrSystem)) == 0;
}

// Removes the entry of a file that moves, then writes what takes its place (`then`).
// When that fails, the entry is put back as it was, so that a rename that fails leaves
// the file under its old name; only a stop in between loses the name (its clusters
// lost, never two entries on one chain).
template <class Then>
void MoveEntry(FatDisk& disk, const FatEntry& from, Then then) {
  std::vector<std::uint64_t> slots = from.longName;
  slots.push_back(from.slot);
  std::vector<std::array<std::uint8_t, 32>> saved(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::uint8_t* bytes = disk.Read(slots[i], 32);
    std::copy(bytes, bytes + 32, saved[i].begin());
  }
  RemoveEntry(disk, from);
  try {
    then();
  } catch (const DosFailure&) {
    try {
      for (std::size_t i = 0; i < slots.size(); ++i) disk.Write(slots[i], saved[i].data(), 32);
    } catch (const DosFailure&) {
      // The disk fails on: the name is lost as at a stop, the first failure reported.
    }
    throw;
  }
}

}  // namespace

void ImageKill(const std::string& path) {
  ImageLocated where;
  LocateForChange(path, where);
  std::vector<FatEntry> entries;
  std::vector<const FatEntry*> doomed;
  if (HasWildcards(where.name)) {
    std::string fields = FcbFields(where.name);
    entries = ListDir(*where.disk, where.dir);
    for (const FatEntry& e : entries) {
      if (Deletable(e) && FcbMatch(fields, e.name)) doomed.push_back(&e);
    }
  } else if (where.entry.has_value() && Deletable(*where.entry)) {
    doomed.push_back(&*where.entry);
  }
  if (doomed.empty()) Check(DosStatus::FileNotFound);
  RequireWritableDisk(where);
  FatDisk& disk = *where.disk;
  std::vector<std::vector<std::uint16_t>> chains;
  for (const FatEntry* e : doomed) {
    if ((e->attribute & kAttrReadOnly) != 0) Check(DosStatus::AccessDenied);
    chains.push_back(ClustersOf(disk, *e));
  }
  for (std::size_t i = 0; i < doomed.size(); ++i) {
    RemoveEntry(disk, *doomed[i]);
    disk.FreeChain(chains[i]);
  }
}

void ImageMkDir(const std::string& path) {
  ImageLocated where;
  LocateForChange(path, where);
  if (where.entry.has_value()) Check(DosStatus::AccessDenied);
  RequireWritableDisk(where);
  if (!IsValidDosName(where.name)) Check(DosStatus::BadName);
  FatDisk& disk = *where.disk;
  if (disk.FreeClusters() == 0) Check(DosStatus::DiskFull);
  FatEntry entry;
  Check(FreeSlot(disk, where.dir, entry.slot));
  entry.fields = FieldsOf(where.name);
  DosTimeNow(entry.time, entry.date);
  Check(MakeDirectory(disk, where.dir, entry));
}

void ImageName(const std::string& from, const std::string& to) {
  if (!OnImage(from)) {
    // A file of a folder disk cannot move onto an image.
    if (FileExists(from) == 0) Check(DosStatus::FileNotFound);
    throw FileError(kErrRenameAcrossDisks, "Rename across disks");
  }
  ImageLocated source;
  LocateForChange(from, source);
  if (!source.entry.has_value() || !Deletable(*source.entry)) Check(DosStatus::FileNotFound);
  if (!OnImage(to)) throw FileError(kErrRenameAcrossDisks, "Rename across disks");
  ImageLocated target;
  LocateForChange(to, target);
  if (target.drive != source.drive) throw FileError(kErrRenameAcrossDisks, "Rename across disks");
  RequireWritableDisk(source);
  FatDisk& disk = *source.disk;
  FatEntry moved = *source.entry;
  moved.fields = FieldsOf(target.name);
  moved.longName.clear();
  if (!target.entry.has_value()) {
    Check(IsValidDosName(target.name) ? DosStatus::Ok : DosStatus::BadName);
    if (target.dir.cluster == source.dir.cluster) {
      // In place: the long name would name the old file.
      RemoveLongName(disk, *source.entry);
      WriteEntry(disk, moved);
      return;
    }
    Check(FreeSlot(disk, target.dir, moved.slot));
    MoveEntry(disk, *source.entry, [&] { WriteEntry(disk, moved); });
    return;
  }
  const FatEntry& old = *target.entry;
  if (old.slot == source.entry->slot) return;
  if (old.IsDirectory() || (old.attribute & kAttrReadOnly) != 0 || old.IsLabel()) {
    Check(DosStatus::AccessDenied);
  }
  // The file that is replaced: its entry takes the moved one, then its clusters go.
  std::vector<std::uint16_t> replaced = ClustersOf(disk, old);
  moved.slot = old.slot;
  MoveEntry(disk, *source.entry, [&] {
    RemoveLongName(disk, old);
    WriteEntry(disk, moved);
  });
  disk.FreeChain(replaced);
}

}  // namespace corvane

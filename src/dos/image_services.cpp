// Disk space, existence tests, file dates and directory searches on image drives.
#include "dos/image_services.h"

#include "dos/dos.h"
#include "dos/fat_dir.h"
#include "dos/image_drive.h"
#include "dos/image_files.h"
#include "dos/names.h"
#include "dos/resolve.h"
#include "dos/search.h"
#include "state.h"

namespace corvane {

namespace {

// The located entry when it is a file DOS opens for reading.
const FatEntry* FileAt(const std::string& path, ImageLocated& where) {
  if (LocateOnImage(path, where) != DosStatus::Ok || !where.entry.has_value() ||
      where.entry->IsDirectory()) {
    return nullptr;
  }
  // Points into where, which must outlive the result.
  return &*where.entry;
}

}  // namespace

void ImageFreeSpace(DosDrive& drive, std::uint16_t& freeClusters, std::uint16_t& totalClusters,
                    std::uint16_t& bytesPerSector, std::uint16_t& sectorsPerCluster) {
  FatDisk& disk = *DiskIn(drive);
  const FatLayout& l = disk.Layout();
  // A FAT12 disk has fewer than 4085 clusters, so both cluster counts fit in 16 bits.
  freeClusters = static_cast<std::uint16_t>(disk.FreeClusters());
  totalClusters = static_cast<std::uint16_t>(l.clusters);
  bytesPerSector = static_cast<std::uint16_t>(l.sectorBytes);
  sectorsPerCluster = static_cast<std::uint16_t>(l.clusterSectors);
}

int ImageFileExists(const std::string& path) {
  ImageLocated where;
  return FileAt(path, where) != nullptr ? -1 : 0;
}

void ImageFileDate(const std::string& path, int& month, int& day, int& year) {
  ImageLocated where;
  const FatEntry* file = FileAt(path, where);
  if (file == nullptr) {
    // Month -1 alone reports that there is no such file; day and year are left untouched.
    month = -1;
    return;
  }
  // The day is in bits 0 to 4, the month in bits 5 to 8 and the years since 1980 above them:
  // 0x5A21 gives day 1, month 1 and 45, so 1 January 2025.
  day = file->date & 0x1F;
  month = (file->date >> 5) & 0x0F;
  year = 1980 + (file->date >> 9);
}

int ImageDirExists(const std::string& path) {
  DosPath parsed;
  if (ParseDosPath(path, parsed) != DosStatus::Ok) return 0;
  FatDir dir;
  // The whole path is opened as a directory, with no last part held back as a file name.
  return OpenDir(*DiskIn(*parsed.drive), parsed.parts, parsed.parts.size(), dir) == DosStatus::Ok
             ? -1
             : 0;
}

int ImageFreeEntries(const std::string& directory) {
  DosPath parsed;
  if (ParseDosPath(directory, parsed) != DosStatus::Ok) return 0;
  FatDisk& disk = *DiskIn(*parsed.drive);
  FatDir dir;
  if (OpenDir(disk, parsed.parts, parsed.parts.size(), dir) != DosStatus::Ok) return 0;
  // The root holds a fixed number of entries; a subdirectory grows by clusters.
  return dir.cluster == 0 ? FreeSlots(disk, dir) : kEntriesUnbounded;
}

// Collects every match into the shared search record, then lets FindNext deliver the first. The
// test for no matches relies on BeginSearch leaving none from an earlier search.
int ImageFindFirst(const std::string& pattern, int attributeMask) {
  SearchRecord& search = M.dos.search;
  DosPath parsed;
  DosStatus status = BeginSearch(pattern, parsed);
  FatDisk* disk = nullptr;
  FatDir dir;
  if (status == DosStatus::Ok) {
    disk = DiskIn(*parsed.drive).get();
    status = OpenDir(*disk, parsed.parts, parsed.parts.size() - 1, dir);
  }
  // A bad pattern and a missing directory both end as 3, path not found.
  if (status != DosStatus::Ok) return 3;
  const std::string& name = parsed.parts.back();
  std::string fields = FcbFields(name);
  // Hidden, system and directory entries only when the mask asks for them, as DOS does.
  const int special = (kAttrHidden | kAttrSystem | kAttrDirectory) & ~attributeMask;
  for (const FatEntry& e : ListDir(*disk, dir)) {
    // The mask adds to ordinary files rather than selecting: with only kAttrDirectory in it,
    // directories join the plain files while hidden and system entries stay out. The volume label
    // is never listed.
    if (e.IsLabel() || (e.attribute & special) != 0 || !FcbMatch(fields, e.name)) continue;
    search.matches.push_back({e.name, e.name, e.attribute, e.size, true});
  }
  // A pattern with wildcards that matches nothing is 18, no more files; a plain name is 2, file
  // not found.
  if (search.matches.empty()) return HasWildcards(name) ? 18 : 2;
  return FindNext();
}

}  // namespace corvane

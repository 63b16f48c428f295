#pragma once
// Directories of a FAT12 disk: the fixed root and the cluster chains of subdirectories,
// their 32-byte entries in disk order, 8.3 names only. Long-name entries written by
// other systems are passed over, and go with the entry they belong to.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/fat_disk.h"
#include "dos/host_io.h"

namespace corvane {

inline constexpr std::uint8_t kAttrLabel = 0x08;

struct FatEntry {
  std::string name;                       // NAME.EXT as DOS shows it ("." and ".." too)
  std::array<std::uint8_t, 11> fields{};  // the blank-padded name as stored
  std::uint8_t attribute = 0;
  std::uint16_t time = 0, date = 0;
  std::uint16_t cluster = 0;  // the first cluster; 0 for an empty file (and for the root)
  std::uint32_t size = 0;
  std::uint64_t slot = 0;               // where its 32 bytes are on the disk
  std::vector<std::uint64_t> longName;  // the slots of its long name, if it has one

  bool IsDirectory() const { return (attribute & kAttrDirectory) != 0; }
  bool IsLabel() const { return (attribute & kAttrLabel) != 0; }
  bool IsDots() const { return fields[0] == '.'; }
};

// A directory: cluster 0 is the root.
struct FatDir {
  std::uint16_t cluster = 0;
};

// The entries of a directory in disk order, up to its end mark; volume labels included.
std::vector<FatEntry> ListDir(FatDisk& disk, FatDir dir);
// The file or directory of that name (no labels); nullptr when there is none.
const FatEntry* FindEntry(const std::vector<FatEntry>& entries, const std::string& name);
// The same, read from the directory itself.
std::optional<FatEntry> LookUp(FatDisk& disk, FatDir dir, const std::string& name);
// The directory that the first `count` names of parts lead to; PathNotFound when one of
// them is missing or no directory.
DosStatus OpenDir(FatDisk& disk, const std::vector<std::string>& parts, std::size_t count,
                  FatDir& out);
// The directory an entry is, when it is one (its cluster checked).
FatDir DirOf(const FatDisk& disk, const FatEntry& entry);

// A slot for a new entry of dir; a full subdirectory grows by a cleared cluster.
// DirectoryFull for a full root, DiskFull when no cluster is left.
DosStatus FreeSlot(FatDisk& disk, FatDir dir, std::uint64_t& slot);
// Whether dir has a free slot without growing; how many it has.
bool HasFreeSlot(FatDisk& disk, FatDir dir);
int FreeSlots(FatDisk& disk, FatDir dir);
// Makes the empty directory `entry` (its name, time and slot set) in parent: its cluster
// cleared, with "." and "..", in the FAT, and only then the entry that names it.
// DiskFull when no cluster is left.
DosStatus MakeDirectory(FatDisk& disk, FatDir parent, FatEntry entry);
// Writes the entry's 32 bytes at its slot.
void WriteEntry(FatDisk& disk, const FatEntry& entry);
// The 32 bytes that WriteEntry writes.
void EntryBytes(FatDisk& disk, const FatEntry& entry, std::uint8_t* bytes);
// Marks the entry and its long name deleted, in one write where they are adjacent (the
// long name first where not). Its clusters are the caller's to free.
void RemoveEntry(FatDisk& disk, const FatEntry& entry);
// The long name of the entry goes (for a rename: it would name the old file).
void RemoveLongName(FatDisk& disk, const FatEntry& entry);

// The stored fields of a valid DOS name; the name of stored fields.
std::array<std::uint8_t, 11> FieldsOf(const std::string& name);
std::string NameOf(const std::array<std::uint8_t, 11>& fields);

}  // namespace corvane

#include "dos/fat_dir.h"

#include <cstring>

#include "dos/dos.h"
#include "dos/names.h"

namespace corvane {

namespace {

constexpr std::uint8_t kFree = 0xE5;
constexpr std::uint8_t kKanjiE5 = 0x05;  // a first character 0xE5, stored so it is not free

bool IsLongNamePart(const std::uint8_t* slot) {
  return (slot[11] & 0x3F) == 0x0F;
}

std::uint8_t ShortNameSum(const std::uint8_t* fields) {
  std::uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) {
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + fields[i]);
  }
  return sum;
}

// Calls visit(offset, bytes) for each 32-byte slot of dir in order, until it says stop.
template <class Visit>
void ForEachSlot(FatDisk& disk, FatDir dir, Visit visit) {
  const FatLayout& l = disk.Layout();
  if (dir.cluster == 0) {
    const std::uint8_t* root = disk.Read(l.RootOffset(), std::size_t{l.rootEntries} * 32);
    for (std::uint32_t i = 0; i < l.rootEntries; ++i) {
      if (!visit(l.RootOffset() + i * 32u, root + i * 32u)) return;
    }
    return;
  }
  for (std::uint16_t c : disk.Chain(dir.cluster)) {
    const std::uint8_t* bytes = disk.Read(l.ClusterOffset(c), l.ClusterBytes());
    for (std::uint32_t i = 0; i < l.ClusterBytes() / 32; ++i) {
      if (!visit(l.ClusterOffset(c) + i * 32u, bytes + i * 32u)) return;
    }
  }
}

}  // namespace

std::array<std::uint8_t, 11> FieldsOf(const std::string& name) {
  std::array<std::uint8_t, 11> fields{};
  FcbFieldsInto(name, reinterpret_cast<char*>(fields.data()));
  if (fields[0] == kFree) fields[0] = kKanjiE5;
  return fields;
}

std::string NameOf(const std::array<std::uint8_t, 11>& fields) {
  std::string base(fields.begin(), fields.begin() + 8), ext(fields.begin() + 8, fields.end());
  if (!base.empty() && static_cast<std::uint8_t>(base[0]) == kKanjiE5) base[0] = '\xE5';
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

namespace {

// Calls visit(offset, bytes, longName) for each short entry of dir, with the slots of
// the long-name entries just before it, until it says stop.
template <class Visit>
void ForEachEntry(FatDisk& disk, FatDir dir, Visit visit) {
  std::vector<std::uint64_t> longName;
  ForEachSlot(disk, dir, [&](std::uint64_t offset, const std::uint8_t* p) {
    if (p[0] == 0) return false;
    if (p[0] == kFree) {
      longName.clear();
      return true;
    }
    if (IsLongNamePart(p)) {
      longName.push_back(offset);
      return true;
    }
    bool more = visit(offset, p, longName);
    longName.clear();
    return more;
  });
}

FatEntry EntryAt(FatDisk& disk, std::uint64_t offset, const std::uint8_t* p,
                 std::vector<std::uint64_t>& longName) {
  FatEntry e;
  std::memcpy(e.fields.data(), p, 11);
  e.name = NameOf(e.fields);
  e.attribute = p[11];
  e.time = Le16(p + 22);
  e.date = Le16(p + 24);
  e.cluster = Le16(p + 26);
  e.size = Le32(p + 28);
  e.slot = offset;
  // A long name belongs to the entry only when it was written for this short name.
  std::uint8_t sum = ShortNameSum(p);
  bool ours = true;
  for (std::uint64_t part : longName) ours = ours && disk.Read(part, 32)[13] == sum;
  if (ours) e.longName = std::move(longName);
  return e;
}

}  // namespace

std::vector<FatEntry> ListDir(FatDisk& disk, FatDir dir) {
  std::vector<FatEntry> entries;
  ForEachEntry(disk, dir, [&](std::uint64_t offset, const std::uint8_t* p, auto& longName) {
    entries.push_back(EntryAt(disk, offset, p, longName));
    return true;
  });
  return entries;
}

std::optional<FatEntry> LookUp(FatDisk& disk, FatDir dir, const std::string& name) {
  // Compared as stored, for speed; a name the fields cannot hold exactly names nothing.
  const std::array<std::uint8_t, 11> fields = FieldsOf(name);
  if (NameOf(fields) != name) return std::nullopt;
  std::optional<FatEntry> found;
  ForEachEntry(disk, dir, [&](std::uint64_t offset, const std::uint8_t* p, auto& longName) {
    if ((p[11] & kAttrLabel) != 0 || std::memcmp(p, fields.data(), 11) != 0) return true;
    found = EntryAt(disk, offset, p, longName);
    return false;
  });
  return found;
}

const FatEntry* FindEntry(const std::vector<FatEntry>& entries, const std::string& name) {
  for (const FatEntry& e : entries) {
    if (!e.IsLabel() && e.name == name) return &e;
  }
  return nullptr;
}

FatDir DirOf(const FatDisk& disk, const FatEntry& entry) {
  if (!disk.IsCluster(entry.cluster)) disk.Damaged();
  return FatDir{entry.cluster};
}

DosStatus OpenDir(FatDisk& disk, const std::vector<std::string>& parts, std::size_t count,
                  FatDir& out) {
  FatDir dir;
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<FatEntry> entry = LookUp(disk, dir, parts[i]);
    if (!entry || !entry->IsDirectory()) return DosStatus::PathNotFound;
    dir = DirOf(disk, *entry);
  }
  out = dir;
  return DosStatus::Ok;
}

namespace {

// The first free slot of dir, and the slot after it when it is an end mark that a new
// entry would end while the next slot does not start with one (0: no such slot).
bool FindFreeSlot(FatDisk& disk, FatDir dir, std::uint64_t& slot, std::uint64_t& after) {
  bool found = false, atEnd = false;
  after = 0;
  ForEachSlot(disk, dir, [&](std::uint64_t offset, const std::uint8_t* p) {
    if (atEnd) {
      if (p[0] != 0) after = offset;
      return false;
    }
    if (p[0] != kFree && p[0] != 0) return true;
    found = true;
    slot = offset;
    atEnd = p[0] == 0;
    return atEnd;
  });
  return found;
}

}  // namespace

bool HasFreeSlot(FatDisk& disk, FatDir dir) {
  std::uint64_t slot = 0, after = 0;
  return FindFreeSlot(disk, dir, slot, after);
}

int FreeSlots(FatDisk& disk, FatDir dir) {
  int free = 0;
  ForEachSlot(disk, dir, [&](std::uint64_t, const std::uint8_t* p) {
    free += p[0] == 0 || p[0] == kFree ? 1 : 0;
    return true;
  });
  return free;
}

DosStatus FreeSlot(FatDisk& disk, FatDir dir, std::uint64_t& slot) {
  std::uint64_t after = 0;
  bool found = FindFreeSlot(disk, dir, slot, after);
  // What lies past an end mark is free; a new entry there must not bring it back.
  const std::uint8_t endMark = 0;
  if (after != 0) disk.Write(after, &endMark, 1);
  if (found) return DosStatus::Ok;
  if (dir.cluster == 0) return DosStatus::DirectoryFull;
  std::uint16_t last = disk.Chain(dir.cluster).back();
  std::uint16_t grown = disk.FreeCluster(last);
  if (grown == 0) return DosStatus::DiskFull;
  const FatLayout& l = disk.Layout();
  disk.WriteZeros(l.ClusterOffset(grown), l.ClusterBytes());
  disk.SetNext(grown, kFatEnd);
  disk.SetNext(last, grown);
  try {
    disk.WriteFat();
  } catch (const DosFailure&) {
    // Not grown on the disk, so not in memory either: an entry put in that cluster
    // would be lost with it.
    disk.SetNext(last, kFatEnd);
    disk.SetNext(grown, 0);
    throw;
  }
  slot = l.ClusterOffset(grown);
  return DosStatus::Ok;
}

DosStatus MakeDirectory(FatDisk& disk, FatDir parent, FatEntry entry) {
  entry.cluster = disk.FreeCluster(0);
  if (entry.cluster == 0) return DosStatus::DiskFull;
  entry.attribute = kAttrDirectory;
  entry.size = 0;
  const FatLayout& l = disk.Layout();
  disk.WriteZeros(l.ClusterOffset(entry.cluster), l.ClusterBytes());
  FatEntry dot = entry, dotDot = entry;
  dot.fields = FieldsOf(".");
  dot.slot = l.ClusterOffset(entry.cluster);
  dotDot.fields = FieldsOf("..");
  dotDot.cluster = parent.cluster;
  dotDot.slot = dot.slot + 32;
  WriteEntry(disk, dot);
  WriteEntry(disk, dotDot);
  disk.SetNext(entry.cluster, kFatEnd);
  bool fatWritten = false;
  try {
    disk.WriteFat();
    fatWritten = true;
    WriteEntry(disk, entry);
  } catch (const DosFailure&) {
    // No directory, so its cluster is free again. Where the FAT had reached the disk,
    // it is written again now: nothing may write the FAT after this, and the cluster
    // would be left taken by no file. A second failure leaves the change marked for
    // the next FAT write.
    disk.SetNext(entry.cluster, 0);
    if (fatWritten) {
      try {
        disk.WriteFat();
      } catch (const DosFailure&) {
      }
    }
    throw;
  }
  return DosStatus::Ok;
}

void WriteEntry(FatDisk& disk, const FatEntry& e) {
  std::uint8_t b[32];
  EntryBytes(disk, e, b);
  disk.Write(e.slot, b, sizeof b);
}

void EntryBytes(FatDisk& disk, const FatEntry& e, std::uint8_t* b) {
  std::memcpy(b, disk.Read(e.slot, 32), 32);
  // A slot taken afresh keeps nothing of what was there; an entry written again keeps
  // what other systems stored beside the DOS fields.
  if (b[0] == 0 || b[0] == kFree || IsLongNamePart(b)) std::memset(b + 12, 0, 10);
  std::memcpy(b, e.fields.data(), 11);
  b[11] = e.attribute;
  b[12] = 0;  // no lower-case flags: the name is the upper-case one DOS asked for
  PutLe16(b + 22, e.time);
  PutLe16(b + 24, e.date);
  PutLe16(b + 26, e.cluster);
  PutLe32(b + 28, e.size);
}

namespace {

// Marks the slots deleted, each run of adjacent ones in one write (a long name and its
// entry usually are one run), in order.
void MarkFree(FatDisk& disk, const std::vector<std::uint64_t>& slots) {
  for (std::size_t i = 0; i < slots.size();) {
    std::size_t n = 1;
    while (i + n < slots.size() && slots[i + n] == slots[i] + 32 * n) ++n;
    const std::uint8_t* at = disk.Read(slots[i], 32 * n);
    std::vector<std::uint8_t> run(at, at + 32 * n);
    for (std::size_t k = 0; k < n; ++k) run[32 * k] = kFree;
    disk.Write(slots[i], run.data(), run.size());
    i += n;
  }
}

}  // namespace

void RemoveLongName(FatDisk& disk, const FatEntry& entry) {
  MarkFree(disk, entry.longName);
}

void RemoveEntry(FatDisk& disk, const FatEntry& entry) {
  std::vector<std::uint64_t> slots = entry.longName;
  slots.push_back(entry.slot);
  MarkFree(disk, slots);
}

}  // namespace corvane

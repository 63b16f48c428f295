/*
 * Opens a disk image held in memory and puts it through the FAT reading code, then the writing
 * code, adding everything up in one ImageWalk. Walk descends from the root before Change writes,
 * so the counts of directories, files and bytes describe the image as given. Failures are caught
 * per directory and per entry, so the walk goes on past a damaged one.
 */
#include "dos/fat_walk.h"

#include <set>
#include <vector>

#include "dos/dos.h"
#include "dos/fat_dir.h"
#include "dos/fat_file.h"

namespace corvane {

namespace {

constexpr int kMaxDepth = 32;

void Walk(FatDisk& disk, FatDir dir, int depth, std::set<std::uint16_t>& seen, ImageWalk& walk) {
  std::vector<FatEntry> entries;
  try {
    entries = ListDir(disk, dir);
    ++walk.directories;
  } catch (const DosFailure&) {
    ++walk.failures;
    return;
  }
  std::vector<char> buffer(4096);
  for (const FatEntry& e : entries) {
    if (e.IsLabel() || e.IsDots()) continue;
    try {
      if (e.IsDirectory()) {
        // A directory met twice (a loop through damaged entries) is listed once.
        FatDir sub = DirOf(disk, e);
        // The depth is tested first, so a directory beyond the limit is not marked as seen and can
        // still be listed through a shorter path.
        if (depth < kMaxDepth && seen.insert(sub.cluster).second)
          Walk(disk, sub, depth + 1, seen, walk);
        continue;
      }
      FatReader reader(disk, e);
      while (std::size_t got = reader.Read(buffer.data(), buffer.size())) walk.bytes += got;
      ++walk.files;
    } catch (const DosFailure&) {
      ++walk.failures;
    }
  }
}

// Changes as the program makes them: a file written, grown and deleted, a directory.
void Change(FatDisk& disk, ImageWalk& walk) {
  try {
    std::uint64_t slot = 0;
    if (FreeSlot(disk, FatDir{}, slot) != DosStatus::Ok) return;
    FatEntry entry;
    entry.slot = slot;
    entry.fields = FieldsOf("WALK.TMP");
    entry.attribute = kAttrArchive;
    FatWriter writer(disk, entry, false);
    std::vector<char> bytes(3000, 'w');
    writer.Write(bytes.data(), bytes.size());
    writer.Commit(0, 0x21);
    // 3000 bytes do not fill whole clusters, so this write has to go on inside the file's last
    // one.
    writer.Write(bytes.data(), bytes.size());
    writer.Commit(0, 0x21);
    // The writer's copy of the entry is needed here: the local one never learns the first cluster.
    RemoveEntry(disk, writer.Entry());
    disk.FreeChain(disk.Chain(writer.Entry().cluster));
  } catch (const DosFailure&) {
    ++walk.failures;
  }
}

}  // namespace

ImageWalk WalkImage(const std::uint8_t* data, std::size_t size) {
  ImageWalk walk;
  try {
    FatDisk disk(data, size, true);
    std::set<std::uint16_t> seen;
    Walk(disk, FatDir{}, 0, seen, walk);
    Change(disk, walk);
  } catch (const DosFailure&) {
    ++walk.failures;
  }
  return walk;
}

}  // namespace corvane

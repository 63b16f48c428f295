#pragma once
// Reading and writing the files of a FAT12 disk. A writer puts the data into free
// clusters first and makes them part of the file only at Commit: the FAT, then the
// entry, so that whenever it stops, the disk holds at worst clusters that no file owns.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dos/fat_dir.h"
#include "dos/fat_disk.h"
#include "dos/host_io.h"

namespace corvane {

class FatReader {
 public:
  // A chain shorter than the file's size is damage (a critical error).
  FatReader(FatDisk& disk, const FatEntry& entry);
  std::size_t Read(char* into, std::size_t count);  // 0 at the end
  void Seek(std::uint32_t at) { at_ = at < size_ ? at : size_; }
  std::uint32_t Size() const { return size_; }

 private:
  FatDisk* disk_;
  std::vector<std::uint16_t> chain_;
  std::uint32_t size_ = 0;
  std::uint32_t at_ = 0;
};

class FatWriter {
 public:
  // Writes on at the end of the file `entry` (its slot chosen). onDisk: the entry is on
  // the disk already; otherwise the first Commit writes it into its slot. With replace,
  // the file is written anew beside its old contents, which stay whole until the first
  // Commit puts the new clusters in their place and frees the old ones.
  FatWriter(FatDisk& disk, FatEntry entry, bool onDisk, bool replace = false);
  // Clusters taken since the last Commit go back to the free ones, and those cut off
  // go back to the file.
  ~FatWriter();
  FatWriter(const FatWriter&) = delete;
  FatWriter& operator=(const FatWriter&) = delete;

  // Writes what fits; DiskFull when not everything did.
  DosStatus Write(const char* data, std::size_t count);
  // What still fits: the rest of the file's last cluster and the free clusters.
  std::uint64_t Room() const;
  std::uint64_t Size() const { return size_; }
  // Cuts the file to `size` bytes, its clusters past that freed at the next Commit;
  // only with nothing written since the last Commit.
  void Truncate(std::uint64_t size);
  // Makes what was written part of the file, with this modification time.
  void Commit(std::uint16_t time, std::uint16_t date);
  // Forgets what was written since the last Commit (its clusters free again).
  void Rollback();
  const FatEntry& Entry() const { return entry_; }
  FatDisk& Disk() const { return *disk_; }

 private:
  FatDisk* disk_;
  FatEntry entry_;
  bool onDisk_;
  std::vector<std::uint16_t> chain_;
  std::vector<std::uint16_t> replaced_;  // the old clusters, freed at the first Commit
  std::vector<std::uint16_t> cut_;       // clusters a Truncate took off, not yet committed
  std::size_t committed_ = 0;            // clusters of chain_ that the FAT on the disk has
  std::uint64_t size_ = 0;
  std::uint64_t committedSize_ = 0;
};

}  // namespace corvane

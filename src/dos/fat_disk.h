#pragma once
// A FAT12 disk: an image file or block device (or bytes in memory), its sectors read
// when first needed and every change written through at once, so that the image holds
// what the program has done in the order it did it; its FAT and cluster chains.
// Damage (a chain that loops or leaves the disk, a sector past the end of the image)
// is a critical error, never a read or write outside the disk.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dos/fat_layout.h"
#include "dos/host_io.h"

namespace corvane {

inline constexpr std::uint16_t kFatEnd = 0xFFF;  // the last cluster of a chain

class FatDisk {
 public:
  // The disk on the open image or device fd, `size` bytes long, in drive `drive` (named
  // by its critical errors). A disk without a FAT12 boot sector is a critical error
  // (general failure).
  FatDisk(Fd fd, std::uint64_t size, bool writable, char drive = 0);
  // A disk held in memory; writes change only the bytes.
  FatDisk(const std::uint8_t* data, std::size_t size, bool writable);

  const FatLayout& Layout() const { return layout_; }
  bool Writable() const { return writable_; }

  // Bytes of the disk, read from the image when first needed.
  const std::uint8_t* Read(std::uint64_t offset, std::size_t count);
  // Writes bytes through to the image. A write-protected disk is a critical error.
  void Write(std::uint64_t offset, const void* data, std::size_t count);
  void WriteZeros(std::uint64_t offset, std::size_t count);
  // What was written reaches the disk itself (a device's own cache, power loss); false
  // when the host says some of it did not. Nothing written since the last flush: true.
  bool Flush();

  // The FAT: the entry of a cluster; changes are kept until WriteFat, which writes the
  // changed bytes of both copies in one write.
  std::uint16_t Next(std::uint16_t cluster) const;
  void SetNext(std::uint16_t cluster, std::uint16_t value);
  void WriteFat();
  // The FAT's changes and these bytes past the FATs (a directory entry) together: in
  // one write when they lie near each other, so that no stop ever finds one without
  // the other; else the FAT first.
  void WriteFatAnd(std::uint64_t offset, const void* data, std::size_t count);
  std::uint32_t FreeClusters() const { return free_; }
  // A free cluster, the first after `after` (wrapping round); 0 when the disk is full.
  std::uint16_t FreeCluster(std::uint16_t after) const;
  // The chain from `first` to its end. A cluster outside the disk, a free or reserved
  // one in the chain, or a loop is damage.
  std::vector<std::uint16_t> Chain(std::uint16_t first) const;
  // Frees a chain whose entry is gone, on the disk at once; a FAT write that fails is
  // tried once more before the failure is let through.
  void FreeChain(const std::vector<std::uint16_t>& chain);
  bool IsCluster(std::uint16_t cluster) const {
    return cluster >= 2 && cluster <= layout_.LastCluster();
  }
  // Damage found on the disk, or a sector that cannot be read or written: a critical
  // error (general failure).
  [[noreturn]] void Damaged() const;

 private:
  void Start(const std::uint8_t* bootSector);
  void LoadFat();
  [[noreturn]] void Failed(int error) const;  // a host call on the image failed
  void Load(std::uint64_t offset, std::size_t count);

  Fd fd_;
  char drive_ = 0;
  std::uint64_t size_ = 0;  // bytes the image holds
  bool writable_ = false;
  bool unflushed_ = false;  // written to since the last flush
  FatLayout layout_;
  std::unique_ptr<std::uint8_t[]> bytes_;  // the disk up to its last cluster
  std::vector<bool> loaded_;               // by sector
  std::uint8_t* fat_ = nullptr;            // the first FAT within bytes_
  std::size_t dirtyLow_ = 0, dirtyHigh_ = 0;
  std::uint32_t free_ = 0;               // free clusters, kept as the FAT changes
  mutable std::uint16_t firstFree_ = 2;  // no cluster below it is free
};

}  // namespace corvane

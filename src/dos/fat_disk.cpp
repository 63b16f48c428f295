#include "dos/fat_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/dos.h"
#include "dos/host_calls.h"

namespace corvane {

void FatDisk::Damaged() const {
  ThrowCritical(kErrDeviceIo, drive_);
}

void FatDisk::Failed(int error) const {
  ThrowCritical(error == EROFS       ? kErrPermissionDenied
                : error == ENOMEDIUM ? kErrDiskNotReady
                                     : kErrDeviceIo,
                drive_);
}

FatDisk::FatDisk(Fd fd, std::uint64_t size, bool writable, char drive)
    : fd_(std::move(fd)), drive_(drive), size_(size), writable_(writable) {
  std::uint8_t boot[512];
  std::size_t got = 0;
  while (got < sizeof boot) {
    ssize_t n = sys::pread(fd_.Get(), boot + got, sizeof boot - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Failed(errno);
    if (n <= 0) Damaged();
    got += static_cast<std::size_t>(n);
  }
  Start(boot);
  LoadFat();
}

FatDisk::FatDisk(const std::uint8_t* data, std::size_t size, bool writable)
    : size_(size), writable_(writable) {
  if (size < 512) Damaged();
  Start(data);
  std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(size, layout_.UsedBytes()));
  std::memcpy(bytes_.get(), data, keep);
  for (std::size_t s = 0; (s + 1) * layout_.sectorBytes <= keep; ++s) loaded_[s] = true;
  LoadFat();
}

void FatDisk::Start(const std::uint8_t* bootSector) {
  std::optional<FatLayout> layout = ParseBootSector(bootSector, 512);
  if (!layout) Damaged();
  layout_ = *layout;
  std::uint64_t used = layout_.UsedBytes();
  // Left unset: only the sectors read are ever touched.
  bytes_.reset(new std::uint8_t[used]);
  loaded_.assign(used / layout_.sectorBytes, false);
  fat_ = bytes_.get() + layout_.FatOffset(0);
}

void FatDisk::LoadFat() {
  Load(layout_.FatOffset(0), std::size_t{layout_.fatSectors} * layout_.sectorBytes);
  free_ = 0;
  for (std::uint16_t c = 2; c <= layout_.LastCluster(); ++c) free_ += Next(c) == 0 ? 1 : 0;
}

void FatDisk::Load(std::uint64_t offset, std::size_t count) {
  if (offset > layout_.UsedBytes() || count > layout_.UsedBytes() - offset) Damaged();
  if (count == 0) return;
  const std::uint64_t sector = layout_.sectorBytes;
  std::uint64_t s = offset / sector;
  const std::uint64_t end = (offset + count + sector - 1) / sector;
  while (s < end) {
    if (loaded_[s]) {
      ++s;
      continue;
    }
    std::uint64_t runEnd = s;
    while (runEnd < end && !loaded_[runEnd]) ++runEnd;
    // A sector the image does not hold (a truncated image, or one in memory) is unreadable.
    if (!fd_.Ok() || runEnd * sector > size_) Damaged();
    std::uint8_t* into = bytes_.get() + s * sector;
    std::size_t want = static_cast<std::size_t>((runEnd - s) * sector);
    std::size_t got = 0;
    while (got < want) {
      ssize_t n =
          sys::pread(fd_.Get(), into + got, want - got, static_cast<off_t>(s * sector + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Failed(errno);
      if (n <= 0) Damaged();
      got += static_cast<std::size_t>(n);
    }
    for (; s < runEnd; ++s) loaded_[s] = true;
  }
}

const std::uint8_t* FatDisk::Read(std::uint64_t offset, std::size_t count) {
  Load(offset, count);
  return bytes_.get() + offset;
}

void FatDisk::Write(std::uint64_t offset, const void* data, std::size_t count) {
  if (!writable_) ThrowCritical(kErrPermissionDenied, drive_);
  if (offset > layout_.UsedBytes() || count > layout_.UsedBytes() - offset ||
      offset + count > size_) {
    Damaged();
  }
  if (count == 0) return;
  // Sectors written only in part are read first, so that the rest of them stays true.
  const std::uint64_t sector = layout_.sectorBytes;
  std::uint64_t first = offset / sector, last = (offset + count - 1) / sector;
  if (offset % sector != 0) Load(first * sector, sector);
  if ((offset + count) % sector != 0) Load(last * sector, sector);
  // The disk first, memory after: a write that fails leaves memory as the disk has it,
  // so that no later write carries there what this one did not. Sectors that memory
  // had not loaded stay so, to be read from the disk again.
  const auto* from = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  if (fd_.Ok()) unflushed_ = true;
  while (fd_.Ok() && done < count) {
    ssize_t n =
        sys::pwrite(fd_.Get(), from + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = errno;
      std::memmove(bytes_.get() + offset, from, done);
      if (n < 0) Failed(error);
      Damaged();
    }
    done += static_cast<std::size_t>(n);
  }
  std::memmove(bytes_.get() + offset, from, count);
  for (std::uint64_t s = first; s <= last; ++s) loaded_[s] = true;
}

void FatDisk::WriteZeros(std::uint64_t offset, std::size_t count) {
  std::vector<std::uint8_t> zeros(count, 0);
  Write(offset, zeros.data(), count);
}

bool FatDisk::Flush() {
  if (!fd_.Ok() || !unflushed_) return true;
  if (sys::fsync(fd_.Get()) != 0) return false;
  unflushed_ = false;
  return true;
}

std::uint16_t FatDisk::Next(std::uint16_t cluster) const {
  std::size_t at = cluster + cluster / 2u;
  unsigned pair = fat_[at] | (fat_[at + 1] << 8);
  return static_cast<std::uint16_t>((cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF);
}

void FatDisk::SetNext(std::uint16_t cluster, std::uint16_t value) {
  std::size_t at = cluster + cluster / 2u;
  value &= 0xFFF;
  std::uint16_t old = Next(cluster);
  if (old == 0 && value != 0) --free_;
  if (old != 0 && value == 0) {
    ++free_;
    firstFree_ = std::min(firstFree_, cluster);
  }
  if ((cluster & 1) != 0) {
    fat_[at] = static_cast<std::uint8_t>((fat_[at] & 0x0F) | ((value & 0x0F) << 4));
    fat_[at + 1] = static_cast<std::uint8_t>(value >> 4);
  } else {
    fat_[at] = static_cast<std::uint8_t>(value);
    fat_[at + 1] = static_cast<std::uint8_t>((fat_[at + 1] & 0xF0) | (value >> 8));
  }
  if (dirtyHigh_ == dirtyLow_) dirtyLow_ = dirtyHigh_ = at;
  dirtyLow_ = std::min(dirtyLow_, at);
  dirtyHigh_ = std::max(dirtyHigh_, at + 2);
}

void FatDisk::WriteFat() {
  if (dirtyHigh_ == dirtyLow_) return;
  std::size_t low = dirtyLow_, high = dirtyHigh_;
  // The changes stay marked until they are on the disk: a write that failed leaves them
  // for the next one.
  if (layout_.fatCount == 1) {
    Write(layout_.FatOffset(0) + low, fat_ + low, high - low);
  } else {
    // Both copies in one write, from the change in the first to the change in the
    // second (the second made equal to the first on the way): whenever the program
    // stops, the two FATs agree.
    std::size_t fatBytes = std::size_t{layout_.fatSectors} * layout_.sectorBytes;
    std::vector<std::uint8_t> span(fat_ + low, fat_ + fatBytes);
    span.insert(span.end(), fat_, fat_ + high);
    Write(layout_.FatOffset(0) + low, span.data(), span.size());
  }
  dirtyLow_ = dirtyHigh_ = 0;
}

void FatDisk::WriteFatAnd(std::uint64_t offset, const void* data, std::size_t count) {
  // Rewriting what lies between costs less than a second write this near.
  constexpr std::uint64_t kNear = 64 * 1024;
  std::uint64_t start = layout_.FatOffset(0) + dirtyLow_;
  if (dirtyHigh_ == dirtyLow_ || offset < layout_.RootOffset() || offset + count - start > kNear) {
    WriteFat();
    return Write(offset, data, count);
  }
  std::size_t fatBytes = std::size_t{layout_.fatSectors} * layout_.sectorBytes;
  const auto span = static_cast<std::size_t>(offset + count - start);
  Load(start, span);
  // The second FAT made equal to the first, the bytes put in place, all in one write;
  // memory takes them only once they are on the disk.
  std::vector<std::uint8_t> bytes(bytes_.get() + start, bytes_.get() + start + span);
  if (layout_.fatCount == 2) std::memcpy(&bytes[layout_.FatOffset(1) - start], fat_, fatBytes);
  std::memcpy(&bytes[offset - start], data, count);
  Write(start, bytes.data(), span);
  dirtyLow_ = dirtyHigh_ = 0;
}

std::uint16_t FatDisk::FreeCluster(std::uint16_t after) const {
  bool fromStart = !IsCluster(after);
  std::uint32_t start = fromStart ? firstFree_ - 2u : after - 2u + 1;
  for (std::uint32_t i = 0; i < layout_.clusters; ++i) {
    auto c = static_cast<std::uint16_t>(2 + (start + i) % layout_.clusters);
    if (Next(c) != 0) continue;
    if (fromStart) firstFree_ = c;
    return c;
  }
  return 0;
}

std::vector<std::uint16_t> FatDisk::Chain(std::uint16_t first) const {
  std::vector<std::uint16_t> chain;
  std::uint16_t c = first;
  for (;;) {
    // Longer than the disk has clusters: the chain loops.
    if (!IsCluster(c) || chain.size() >= layout_.clusters) Damaged();
    chain.push_back(c);
    std::uint16_t next = Next(c);
    if (next >= 0xFF8) return chain;
    c = next;
  }
}

void FatDisk::FreeChain(const std::vector<std::uint16_t>& chain) {
  for (std::uint16_t c : chain) SetNext(c, 0);
  // The entry that owned the chain is gone already: a write that fails once would leave
  // its clusters owned by no file, so the changes (still marked) are written once more.
  try {
    WriteFat();
  } catch (const DosFailure&) {
    WriteFat();
  }
}

}  // namespace corvane

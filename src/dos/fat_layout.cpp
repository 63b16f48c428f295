#include "dos/fat_layout.h"

#include <cstring>

#include "dos/floppy.h"

namespace corvane {

namespace {

// FAT12 holds fewer clusters than this; more make it FAT16.
constexpr std::uint32_t kFat12Limit = 4085;
// Larger clusters than DOS ever made are not taken (they would only be damage).
constexpr std::uint32_t kMaxClusterBytes = 32768;

bool PowerOfTwo(std::uint32_t n) {
  return n != 0 && (n & (n - 1)) == 0;
}

// A boot sector's code: says that the disk cannot start the machine, waits for a key
// and asks the BIOS to try the next boot device.
constexpr std::uint8_t kBootCode[] = {
    0xFA, 0x31, 0xC0, 0x8E, 0xD8, 0x31, 0xDB, 0xBE, 0x5A, 0x7C,  // cli; ds = bx = 0; si = text
    0xFB, 0xAC, 0x84, 0xC0, 0x74, 0x06, 0xB4, 0x0E, 0xCD, 0x10,  // each byte through int 10h
    0xEB, 0xF5, 0x31, 0xC0, 0xCD, 0x16, 0xCD, 0x19,              // key; int 19h
};
constexpr char kBootText[] = "Not a system disk. Press a key to restart.\r\n";

}  // namespace

std::optional<FatLayout> ParseBootSector(const std::uint8_t* s, std::size_t size) {
  if (size < 512) return std::nullopt;
  FatLayout l;
  l.sectorBytes = Le16(s + 11);
  l.clusterSectors = s[13];
  l.reservedSectors = Le16(s + 14);
  l.fatCount = s[16];
  l.rootEntries = Le16(s + 17);
  l.totalSectors = Le16(s + 19) != 0 ? Le16(s + 19) : Le32(s + 32);
  l.fatSectors = Le16(s + 22);
  if (l.sectorBytes < 512 || l.sectorBytes > 4096 || !PowerOfTwo(l.sectorBytes) ||
      !PowerOfTwo(l.clusterSectors) || l.ClusterBytes() > kMaxClusterBytes ||
      l.reservedSectors == 0 || l.fatCount < 1 || l.fatCount > 2 || l.rootEntries == 0 ||
      l.fatSectors == 0) {
    return std::nullopt;
  }
  std::uint64_t rootSectors =
      (std::uint64_t{l.rootEntries} * 32 + l.sectorBytes - 1) / l.sectorBytes;
  std::uint64_t data = l.reservedSectors + std::uint64_t{l.fatCount} * l.fatSectors + rootSectors;
  if (data >= l.totalSectors) return std::nullopt;
  std::uint64_t clusters = (l.totalSectors - data) / l.clusterSectors;
  // Every cluster needs its 12 bits in the FAT, beside the two reserved entries.
  std::uint64_t fatEntries = std::uint64_t{l.fatSectors} * l.sectorBytes * 2 / 3;
  if (clusters == 0 || clusters >= kFat12Limit || fatEntries < clusters + 2) return std::nullopt;
  l.dataSector = static_cast<std::uint32_t>(data);
  l.clusters = static_cast<std::uint32_t>(clusters);
  return l;
}

std::vector<std::uint8_t> BlankDiskStart(int sizeKB, std::uint32_t serial) {
  const FloppyGeometry* g = FloppyGeometryOf(sizeKB);
  if (g == nullptr) return {};
  std::uint32_t rootSectors = static_cast<std::uint32_t>(g->rootEntries) * 32 / kSectorBytes;
  std::uint32_t sectors = 1 + 2 * static_cast<std::uint32_t>(g->sectorsPerFat) + rootSectors;
  std::vector<std::uint8_t> bytes(std::size_t{sectors} * kSectorBytes, 0);
  std::uint8_t* b = bytes.data();
  const std::uint8_t jump[] = {0xEB, 0x3C, 0x90};
  std::memcpy(b, jump, sizeof jump);
  std::memcpy(b + 3, "MSDOS5.0", 8);
  PutLe16(b + 11, kSectorBytes);
  b[13] = static_cast<std::uint8_t>(g->sectorsPerCluster);
  PutLe16(b + 14, 1);
  b[16] = 2;
  PutLe16(b + 17, static_cast<std::uint32_t>(g->rootEntries));
  PutLe16(b + 19, static_cast<std::uint32_t>(sizeKB) * 1024 / kSectorBytes);
  b[21] = static_cast<std::uint8_t>(g->media);
  PutLe16(b + 22, static_cast<std::uint32_t>(g->sectorsPerFat));
  PutLe16(b + 24, static_cast<std::uint32_t>(g->sectorsPerTrack));
  PutLe16(b + 26, static_cast<std::uint32_t>(g->heads));
  b[38] = 0x29;  // the extended fields below are there
  PutLe32(b + 39, serial);
  std::memcpy(b + 43, "NO NAME    FAT12   ", 19);
  std::memcpy(b + 62, kBootCode, sizeof kBootCode);
  std::memcpy(b + 62 + sizeof kBootCode, kBootText, sizeof kBootText);
  b[510] = 0x55;
  b[511] = 0xAA;
  for (int copy = 0; copy < 2; ++copy) {
    std::uint8_t* fat = b + kSectorBytes * (1 + copy * g->sectorsPerFat);
    fat[0] = static_cast<std::uint8_t>(g->media);
    fat[1] = fat[2] = 0xFF;
  }
  return bytes;
}

}  // namespace corvane

// The image reader on its own, as its fuzz target drives it: a small disk with files, a
// directory, a long name and a label, and every kind of damage done to it, each listed
// and read to its end without a crash or a hang. With CORVANE_WRITE_FAT12_SEEDS set to
// a folder, the images are written there as the fuzz target's seeds.
#include "dos/fat_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "dos/fat_dir.h"
#include "dos/fat_file.h"
#include "dos/fat_layout.h"
#include "dos/image_fixture.h"
#include "support/headless.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// A 20 KB FAT12 disk: 512-byte sectors and clusters, two FATs of one sector, a root of
// 16 entries, 36 clusters.
std::vector<std::uint8_t> SmallDisk() {
  std::vector<std::uint8_t> disk = BlankDiskStart(360, 0x12345678);
  disk.resize(40 * 512, 0);
  disk[13] = 1;  // sectors per cluster
  PutLe16(&disk[17], 16);
  PutLe16(&disk[19], 40);
  disk[21] = 0xF0;
  PutLe16(&disk[22], 1);
  for (std::size_t fat : {std::size_t{512}, std::size_t{1024}}) {
    std::memset(&disk[fat], 0, 512);
    disk[fat] = 0xF0;
    disk[fat + 1] = disk[fat + 2] = 0xFF;
  }
  std::memset(&disk[1536], 0, disk.size() - 1536);
  return disk;
}

// A file written the way the program writes one.
void AddFile(FatDisk& disk, FatDir dir, const std::string& name, const std::string& bytes) {
  FatEntry entry;
  ASSERT_EQ(FreeSlot(disk, dir, entry.slot), DosStatus::Ok);
  entry.fields = FieldsOf(name);
  entry.attribute = kAttrArchive;
  FatWriter writer(disk, entry, false);
  ASSERT_EQ(writer.Write(bytes.data(), bytes.size()), DosStatus::Ok);
  writer.Commit(0x6000, 0x2A21);
}

// The disk with A.TXT (three clusters), an empty file, SUB with B.TXT (two clusters), a
// long-named file and a volume label, all made in the file `path`.
std::vector<std::uint8_t> FilledDisk(const fs::path& path) {
  std::vector<std::uint8_t> bytes = SmallDisk();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  {
    FatDisk disk(Fd(::open(path.c_str(), O_RDWR | O_CLOEXEC)), bytes.size(), true);
    std::uint64_t label = 0;
    EXPECT_EQ(FreeSlot(disk, FatDir{}, label), DosStatus::Ok);
    disk.Write(label, "SMALL DISK \x08", 12);
    AddFile(disk, FatDir{}, "A.TXT", std::string(1300, 'a'));
    AddFile(disk, FatDir{}, "EMPTY.DAT", "");
    FatEntry sub;
    EXPECT_EQ(FreeSlot(disk, FatDir{}, sub.slot), DosStatus::Ok);
    sub.fields = FieldsOf("SUB");
    EXPECT_EQ(MakeDirectory(disk, FatDir{}, sub), DosStatus::Ok);
    std::optional<FatEntry> made = LookUp(disk, FatDir{}, "SUB");
    EXPECT_TRUE(made.has_value());
    AddFile(disk, FatDir{made->cluster}, "B.TXT", std::string(700, 'b'));
    // A long name as other systems write it: one part before its short entry.
    std::uint64_t part = 0;
    EXPECT_EQ(FreeSlot(disk, FatDir{}, part), DosStatus::Ok);
    std::uint8_t lfn[32] = {0x41, 'l', 0, 'o', 0, 'n', 0, 'g', 0, ' ', 0, 0x0F, 0, 0};
    std::array<std::uint8_t, 11> fields = FieldsOf("LONG~1.TXT");
    std::uint8_t sum = 0;
    for (std::uint8_t c : fields)
      sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + c);
    lfn[13] = sum;
    disk.Write(part, lfn, sizeof lfn);
    AddFile(disk, FatDir{}, "LONG~1.TXT", "long");
  }
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint8_t* SlotOf(std::vector<std::uint8_t>& image, const std::string& name, FatDir dir = {}) {
  FatDisk disk(image.data(), image.size(), false);
  std::optional<FatEntry> entry = LookUp(disk, dir, name);
  EXPECT_TRUE(entry.has_value()) << name;
  return &image[entry ? entry->slot : 0];
}

void SetFat(std::vector<std::uint8_t>& image, std::uint16_t cluster, std::uint16_t value) {
  testing::SetFat(image.data(), *ParseBootSector(image.data(), image.size()), cluster, value);
}

TEST(FatWalk, EveryDamagedDiskIsReadWithoutACrash) {
  testing::TempFolder dir;
  const std::vector<std::uint8_t> base = FilledDisk(dir / "small.img");
  ImageWalk whole = WalkImage(base.data(), base.size());
  EXPECT_EQ(whole.failures, 0);
  EXPECT_EQ(whole.files, 4);
  EXPECT_EQ(whole.directories, 2);
  EXPECT_EQ(whole.bytes, 1300u + 700 + 4);

  std::vector<std::uint8_t> probe = base;
  const std::uint16_t a = Le16(SlotOf(probe, "A.TXT") + 26);
  const std::uint16_t sub = Le16(SlotOf(probe, "SUB") + 26);
  using Image = std::vector<std::uint8_t>;
  struct Case {
    const char* name;
    std::function<void(Image&)> damage;
  } cases[] = {
      {"whole", [](Image&) {}},
      {"fat-loop", [&](Image& i) { SetFat(i, a + 2, a); }},
      {"chain-into-itself", [&](Image& i) { SetFat(i, a, a); }},
      {"chain-past-end", [&](Image& i) { SetFat(i, a, 40); }},
      {"chain-cluster-0", [&](Image& i) { SetFat(i, a, 0); }},
      {"chain-cluster-1", [&](Image& i) { SetFat(i, a, 1); }},
      {"chain-bad-cluster", [&](Image& i) { SetFat(i, a, 0xFF7); }},
      {"entry-past-disk", [&](Image& i) { PutLe16(SlotOf(i, "A.TXT") + 26, 4000); }},
      {"entry-cluster-1", [&](Image& i) { PutLe16(SlotOf(i, "A.TXT") + 26, 1); }},
      {"size-beyond-chain", [&](Image& i) { PutLe32(SlotOf(i, "A.TXT") + 28, 0xFFFFFFF0); }},
      {"directory-past-disk", [&](Image& i) { PutLe16(SlotOf(i, "SUB") + 26, 4000); }},
      {"directory-at-root", [&](Image& i) { PutLe16(SlotOf(i, "SUB") + 26, 0); }},
      {"directory-loop", [&](Image& i) { SetFat(i, sub, sub); }},
      {"directory-in-itself",
       [&](Image& i) {
         std::uint8_t* b = SlotOf(i, "B.TXT", FatDir{sub});
         b[11] = kAttrDirectory;
         PutLe16(b + 26, sub);
       }},
      {"orphan-long-name", [&](Image& i) { SlotOf(i, "LONG~1.TXT")[0] = 0xE5; }},
      {"zero-sectors-per-cluster", [](Image& i) { i[13] = 0; }},
      {"zero-bytes-per-sector", [](Image& i) { i[11] = i[12] = 0; }},
      {"fat-larger-than-disk", [](Image& i) { i[22] = i[23] = 0xFF; }},
      {"more-sectors-than-image", [](Image& i) { PutLe16(&i[19], 300); }},
      {"fat16-cluster-count", [](Image& i) { PutLe16(&i[19], 0xFFFF); }},
      {"truncated", [](Image& i) { i.resize(3000); }},
      {"cut-in-fat", [](Image& i) { i.resize(700); }},
      {"boot-sector-only", [](Image& i) { i.resize(512); }},
      {"empty", [](Image& i) { i.clear(); }},
  };
  const char* seeds = std::getenv("CORVANE_WRITE_FAT12_SEEDS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = base;
    c.damage(image);
    ImageWalk walk = WalkImage(image.data(), image.size());
    EXPECT_LE(walk.files, 4);
    if (seeds != nullptr) {
      std::ofstream(fs::path(seeds) / (std::string("seed-") + c.name), std::ios::binary)
          .write(reinterpret_cast<const char*>(image.data()),
                 static_cast<std::streamsize>(image.size()));
    }
  }
}

}  // namespace
}  // namespace corvane

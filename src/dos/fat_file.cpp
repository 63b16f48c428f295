#include "dos/fat_file.h"

#include <algorithm>
#include <cstring>

#include "dos/dos.h"

namespace corvane {

namespace {

// The largest size a FAT entry can hold.
constexpr std::uint64_t kMaxFileBytes = 0xFFFFFFFFu;

struct Span {
  std::uint64_t offset;  // on the disk
  std::size_t count;
};

// Where the bytes of a file from `position` on lie, as far as its clusters stay
// adjacent on the disk, and at most `count` of them.
Span SpanAt(const FatLayout& l, const std::vector<std::uint16_t>& chain, std::uint64_t position,
            std::size_t count) {
  std::uint64_t cb = l.ClusterBytes();
  std::size_t i = static_cast<std::size_t>(position / cb);
  std::size_t run = 1;
  while (i + run < chain.size() && chain[i + run] == chain[i + run - 1] + 1) ++run;
  std::uint64_t room = run * cb - position % cb;
  return {l.ClusterOffset(chain[i]) + position % cb,
          static_cast<std::size_t>(std::min<std::uint64_t>(room, count))};
}

std::size_t ClustersFor(std::uint64_t bytes, std::uint64_t clusterBytes) {
  return static_cast<std::size_t>((bytes + clusterBytes - 1) / clusterBytes);
}

// The clusters of a file, at least as many as its size needs.
std::vector<std::uint16_t> FileChain(const FatDisk& disk, const FatEntry& entry) {
  if (entry.cluster == 0) {
    if (entry.size != 0) DiskDamaged();
    return {};
  }
  std::vector<std::uint16_t> chain = disk.Chain(entry.cluster);
  if (chain.size() < ClustersFor(entry.size, disk.Layout().ClusterBytes())) DiskDamaged();
  return chain;
}

}  // namespace

FatReader::FatReader(FatDisk& disk, const FatEntry& entry)
    : disk_(&disk), chain_(FileChain(disk, entry)), size_(entry.size) {}

std::size_t FatReader::Read(char* into, std::size_t count) {
  std::size_t done = 0;
  count = std::min<std::size_t>(count, size_ - at_);
  while (done < count) {
    Span span = SpanAt(disk_->Layout(), chain_, at_, count - done);
    std::memcpy(into + done, disk_->Read(span.offset, span.count), span.count);
    done += span.count;
    at_ += static_cast<std::uint32_t>(span.count);
  }
  return done;
}

FatWriter::FatWriter(FatDisk& disk, FatEntry entry, bool onDisk, bool replace)
    : disk_(&disk), entry_(std::move(entry)), onDisk_(onDisk) {
  chain_ = FileChain(disk, entry_);
  if (replace) chain_.swap(replaced_);
  committed_ = chain_.size();
  size_ = replace ? 0 : entry_.size;
}

FatWriter::~FatWriter() {
  if (chain_.size() == committed_) return;
  for (std::size_t i = committed_; i < chain_.size(); ++i) disk_->SetNext(chain_[i], 0);
  if (committed_ > 0) disk_->SetNext(chain_[committed_ - 1], kFatEnd);
}

DosStatus FatWriter::Write(const char* data, std::size_t count) {
  const FatLayout& l = disk_->Layout();
  const std::uint64_t cb = l.ClusterBytes();
  std::uint64_t wanted = std::min(size_ + count, kMaxFileBytes);
  while (chain_.size() * cb < wanted) {
    std::uint16_t c = disk_->FreeCluster(chain_.empty() ? 0 : chain_.back());
    if (c == 0) break;
    disk_->SetNext(c, kFatEnd);
    if (!chain_.empty()) disk_->SetNext(chain_.back(), c);
    chain_.push_back(c);
  }
  std::size_t fits =
      static_cast<std::size_t>(std::min<std::uint64_t>(wanted, chain_.size() * cb) - size_);
  std::size_t done = 0;
  while (done < fits) {
    Span span = SpanAt(l, chain_, size_, fits - done);
    disk_->Write(span.offset, data + done, span.count);
    done += span.count;
    size_ += span.count;
  }
  return done == count ? DosStatus::Ok : DosStatus::DiskFull;
}

void FatWriter::Commit(std::uint16_t time, std::uint16_t date) {
  // The entry on the disk must still be this file's, as it was left: a file deleted or
  // replaced under the writer is not written over.
  if (onDisk_) {
    const std::uint8_t* slot = disk_->Read(entry_.slot, 32);
    if (std::memcmp(slot, entry_.fields.data(), 11) != 0 || Le16(slot + 26) != entry_.cluster) {
      DiskDamaged();
    }
  }
  entry_.cluster = chain_.empty() ? 0 : chain_.front();
  entry_.size = static_cast<std::uint32_t>(size_);
  entry_.time = time;
  entry_.date = date;
  entry_.attribute |= kAttrArchive;
  std::uint8_t bytes[32];
  EntryBytes(*disk_, entry_, bytes);
  // The new clusters and the entry that owns them, together where the disk allows.
  disk_->WriteFatAnd(entry_.slot, bytes, sizeof bytes);
  committed_ = chain_.size();
  onDisk_ = true;
  disk_->FreeChain(replaced_);
  replaced_.clear();
}

}  // namespace corvane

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
    if (entry.size != 0) disk.Damaged();
    return {};
  }
  std::vector<std::uint16_t> chain = disk.Chain(entry.cluster);
  if (chain.size() < ClustersFor(entry.size, disk.Layout().ClusterBytes())) disk.Damaged();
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
  size_ = committedSize_ = replace ? 0 : entry_.size;
}

FatWriter::~FatWriter() {
  Rollback();
}

void FatWriter::Rollback() {
  size_ = committedSize_;
  if (chain_.size() == committed_ && cut_.empty()) return;
  // The FAT in memory made again what the disk holds.
  for (std::size_t i = committed_; i < chain_.size(); ++i) disk_->SetNext(chain_[i], 0);
  chain_.resize(committed_);
  std::uint16_t next = cut_.empty() ? kFatEnd : cut_.front();
  if (!chain_.empty()) disk_->SetNext(chain_.back(), next);
  for (std::size_t i = 0; i < cut_.size(); ++i) {
    disk_->SetNext(cut_[i], i + 1 < cut_.size() ? cut_[i + 1] : kFatEnd);
  }
  chain_.insert(chain_.end(), cut_.begin(), cut_.end());
  cut_.clear();
  committed_ = chain_.size();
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

std::uint64_t FatWriter::Room() const {
  const std::uint64_t cb = disk_->Layout().ClusterBytes();
  std::uint64_t room = chain_.size() * cb - size_ + std::uint64_t{disk_->FreeClusters()} * cb;
  return std::min(room, kMaxFileBytes - size_);
}

void FatWriter::Truncate(std::uint64_t size) {
  if (size >= size_) return;
  size_ = size;
  std::size_t keep = ClustersFor(size, disk_->Layout().ClusterBytes());
  if (keep >= chain_.size()) return;
  // Cut only what the disk has committed, once between two Commits.
  if (committed_ != chain_.size() || !cut_.empty()) disk_->Damaged();
  cut_.assign(chain_.begin() + static_cast<std::ptrdiff_t>(keep), chain_.end());
  for (std::uint16_t c : cut_) disk_->SetNext(c, 0);
  if (keep > 0) disk_->SetNext(chain_[keep - 1], kFatEnd);
  chain_.resize(keep);
  committed_ = keep;
}

void FatWriter::Commit(std::uint16_t time, std::uint16_t date) {
  // The entry on the disk must still be this file's, as it was left: a file deleted or
  // replaced under the writer is not written over.
  if (onDisk_) {
    const std::uint8_t* slot = disk_->Read(entry_.slot, 32);
    if (std::memcmp(slot, entry_.fields.data(), 11) != 0 || Le16(slot + 26) != entry_.cluster) {
      disk_->Damaged();
    }
  }
  FatEntry next = entry_;
  next.cluster = chain_.empty() ? 0 : chain_.front();
  next.size = static_cast<std::uint32_t>(size_);
  next.time = time;
  next.date = date;
  next.attribute |= kAttrArchive;
  std::uint8_t bytes[32];
  EntryBytes(*disk_, next, bytes);
  // The new clusters and the entry that owns them, together where the disk allows.
  try {
    disk_->WriteFatAnd(next.slot, bytes, sizeof bytes);
  } catch (const DosFailure&) {
    // Where the FAT went first, it is put back: the file's chain as long as its size
    // says, what was written since the last Commit free again.
    Rollback();
    try {
      disk_->WriteFat();
    } catch (const DosFailure&) {
      // The disk fails on: the chain stays longer than the size (fsck shortens it).
    }
    throw;
  }
  entry_ = std::move(next);
  committed_ = chain_.size();
  committedSize_ = size_;
  cut_.clear();
  onDisk_ = true;
  disk_->FreeChain(replaced_);
  replaced_.clear();
}

}  // namespace corvane

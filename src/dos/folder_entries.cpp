#include "dos/folder_entries.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace corvane {

namespace {

// A packed entry: a header byte (the DOS name's length, at most 12, and the flags
// below), the host name's length when it has one of its own (one byte below 128, else
// two), the DOS name, the host name.
constexpr unsigned char kLengthBits = 0x0F;
constexpr unsigned char kDir = 0x10;
constexpr unsigned char kGone = 0x20;
constexpr unsigned char kHostName = 0x40;
constexpr std::size_t kIndexEvery = 16;

std::size_t PackedBytes(std::string_view dosName, std::string_view hostName) {
  if (hostName == dosName) return 1 + dosName.size();
  return 1 + (hostName.size() < 0x80 ? 1 : 2) + dosName.size() + hostName.size();
}

// The side part is merged into the packed one once it holds more than this many
// entries: about twice the square root of the packed ones, which keeps both the
// insertions into it and the merges short (a merge costs more per entry than a move).
std::size_t SideLimit(std::size_t packed) {
  return std::max<std::size_t>(32, static_cast<std::size_t>(2 * std::sqrt(double(packed))));
}

bool SideBefore(const DirEntry& entry, std::string_view dosName) {
  return entry.dosName < dosName;
}

}  // namespace

FolderEntries::Iterator::Iterator(const FolderEntries* owner, std::size_t packed, std::size_t side)
    : owner_(owner), packed_(packed), side_(side) {
  SkipGone();
}

bool FolderEntries::Iterator::PackedFirst() const {
  if (packed_ >= owner_->packed_.size()) return false;
  return side_ >= owner_->side_.size() ||
         owner_->At(packed_).view.dosName < owner_->side_[side_].dosName;
}

void FolderEntries::Iterator::SkipGone() {
  while (packed_ < owner_->packed_.size()) {
    Packed entry = owner_->At(packed_);
    if (!entry.gone) return;
    packed_ = entry.next;
  }
}

EntryView FolderEntries::Iterator::operator*() const {
  if (PackedFirst()) return owner_->At(packed_).view;
  const DirEntry& entry = owner_->side_[side_];
  return {entry.dosName, entry.hostName, entry.isDir};
}

FolderEntries::Iterator& FolderEntries::Iterator::operator++() {
  if (PackedFirst()) {
    packed_ = owner_->At(packed_).next;
    SkipGone();
  } else {
    ++side_;
  }
  return *this;
}

FolderEntries::Packed FolderEntries::At(std::size_t offset) const {
  const char* bytes = packed_.data();
  const auto header = static_cast<unsigned char>(bytes[offset]);
  std::size_t at = offset + 1;
  std::size_t hostLength = 0;
  if ((header & kHostName) != 0) {
    const auto low = static_cast<unsigned char>(bytes[at++]);
    hostLength = low & 0x7F;
    if ((low & 0x80) != 0) hostLength |= std::size_t{static_cast<unsigned char>(bytes[at++])} << 7;
  }
  Packed entry;
  entry.view.dosName = {bytes + at, static_cast<std::size_t>(header & kLengthBits)};
  at += entry.view.dosName.size();
  entry.view.hostName =
      hostLength == 0 ? entry.view.dosName : std::string_view(bytes + at, hostLength);
  entry.view.isDir = (header & kDir) != 0;
  entry.gone = (header & kGone) != 0;
  entry.next = at + hostLength;
  return entry;
}

void FolderEntries::Pack(std::string_view dosName, std::string_view hostName, bool isDir) {
  const bool own = hostName != dosName;
  if (dosName.empty() || dosName.size() > kLengthBits || hostName.size() >= 0x4000 ||
      packed_.size() + PackedBytes(dosName, hostName) > 0xFFFFFFFFu) {
    throw std::length_error("folder entry too long to keep");
  }
  if (packedCount_ % kIndexEvery == 0) index_.push_back(static_cast<std::uint32_t>(packed_.size()));
  packed_.push_back(static_cast<char>(dosName.size() | (isDir ? kDir : 0) | (own ? kHostName : 0)));
  if (own) {
    if (hostName.size() < 0x80) {
      packed_.push_back(static_cast<char>(hostName.size()));
    } else {
      packed_.push_back(static_cast<char>(0x80 | (hostName.size() & 0x7F)));
      packed_.push_back(static_cast<char>(hostName.size() >> 7));
    }
  }
  packed_.insert(packed_.end(), dosName.begin(), dosName.end());
  if (own) {
    packed_.insert(packed_.end(), hostName.begin(), hostName.end());
    ++hostNamed_;
  }
  ++packedCount_;
}

void FolderEntries::Assign(const std::vector<std::string>& dosNames,
                           const std::vector<std::string>& hostNames,
                           const std::vector<bool>& isDir) {
  std::vector<std::uint32_t> order(dosNames.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return dosNames[a] < dosNames[b]; });
  order.erase(
      std::unique(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return dosNames[a] == dosNames[b]; }),
      order.end());
  std::size_t bytes = 0;
  for (std::uint32_t i : order) bytes += PackedBytes(dosNames[i], hostNames[i]);
  *this = FolderEntries{};
  packed_.reserve(bytes);
  index_.reserve((order.size() + kIndexEvery - 1) / kIndexEvery);
  for (std::uint32_t i : order) Pack(dosNames[i], hostNames[i], isDir[i]);
}

std::size_t FolderEntries::PackedAt(std::string_view dosName) const {
  // The last run of 16 whose first entry is not after the name holds it, if any does.
  auto after = std::upper_bound(
      index_.begin(), index_.end(), dosName,
      [&](std::string_view name, std::uint32_t offset) { return name < At(offset).view.dosName; });
  if (after == index_.begin()) return std::string_view::npos;
  std::size_t offset = *(after - 1);
  for (std::size_t n = 0; n < kIndexEvery && offset < packed_.size(); ++n) {
    Packed entry = At(offset);
    if (entry.view.dosName == dosName) return entry.gone ? std::string_view::npos : offset;
    if (dosName < entry.view.dosName) break;
    offset = entry.next;
  }
  return std::string_view::npos;
}

std::size_t FolderEntries::SideAt(std::string_view dosName) const {
  return static_cast<std::size_t>(
      std::lower_bound(side_.begin(), side_.end(), dosName, SideBefore) - side_.begin());
}

std::optional<DirEntry> FolderEntries::Find(std::string_view dosName) const {
  if (std::size_t offset = PackedAt(dosName); offset != std::string_view::npos)
    return At(offset).view.Copy();
  std::size_t at = SideAt(dosName);
  if (at < side_.size() && side_[at].dosName == dosName) return side_[at];
  return std::nullopt;
}

void FolderEntries::Insert(std::string_view dosName, std::string_view hostName, bool isDir) {
  if (PackedAt(dosName) != std::string_view::npos) return;
  std::size_t at = SideAt(dosName);
  if (at < side_.size() && side_[at].dosName == dosName) return;
  side_.insert(side_.begin() + static_cast<std::ptrdiff_t>(at),
               DirEntry{std::string(dosName), std::string(hostName), isDir});
  if (hostName != dosName) ++hostNamed_;
  if (side_.size() > SideLimit(packedCount_ - gone_)) Merge();
}

bool FolderEntries::Erase(std::string_view dosName) {
  if (std::size_t offset = PackedAt(dosName); offset != std::string_view::npos) {
    Packed entry = At(offset);
    packed_[offset] = static_cast<char>(packed_[offset] | kGone);
    ++gone_;
    if (entry.view.hostName != entry.view.dosName) --hostNamed_;
    // Many removed: the packed part is made again, so that walks do not step over them.
    if (gone_ > SideLimit(packedCount_) && gone_ * 4 > packedCount_) Merge();
    return true;
  }
  std::size_t at = SideAt(dosName);
  if (at >= side_.size() || side_[at].dosName != dosName) return false;
  if (side_[at].hostName != side_[at].dosName) --hostNamed_;
  side_.erase(side_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

void FolderEntries::Merge() {
  // One walk over the packed entries to size the new part, one to fill it: each entry
  // decoded once, so that filling a large folder costs little more than its names.
  std::size_t bytes = 0, count = side_.size();
  for (std::size_t at = 0; at < packed_.size();) {
    const Packed entry = At(at);
    if (!entry.gone) {
      bytes += entry.next - at;
      ++count;
    }
    at = entry.next;
  }
  for (const DirEntry& entry : side_) bytes += PackedBytes(entry.dosName, entry.hostName);
  FolderEntries merged;
  merged.packed_.reserve(bytes);
  merged.index_.reserve((count + kIndexEvery - 1) / kIndexEvery);
  auto side = side_.begin();
  for (std::size_t at = 0; at < packed_.size();) {
    const Packed entry = At(at);
    at = entry.next;
    if (entry.gone) continue;
    for (; side != side_.end() && side->dosName < entry.view.dosName; ++side)
      merged.Pack(side->dosName, side->hostName, side->isDir);
    merged.Pack(entry.view.dosName, entry.view.hostName, entry.view.isDir);
  }
  for (; side != side_.end(); ++side) merged.Pack(side->dosName, side->hostName, side->isDir);
  *this = std::move(merged);
}

std::size_t FolderEntries::Bytes() const {
  // The side part's long names, beyond what a string holds in itself, are left out.
  return packed_.capacity() + index_.capacity() * sizeof(std::uint32_t) +
         side_.capacity() * sizeof(DirEntry);
}

}  // namespace corvane

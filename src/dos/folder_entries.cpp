#include "dos/folder_entries.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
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

void AppendPacked(std::vector<char>& bytes, std::string_view dosName, std::string_view hostName,
                  bool isDir) {
  const bool own = hostName != dosName;
  if (dosName.empty() || dosName.size() > kLengthBits || hostName.size() >= 0x4000 ||
      bytes.size() + PackedBytes(dosName, hostName) > 0xFFFFFFFFu) {
    throw std::length_error("folder entry too long to keep");
  }
  bytes.push_back(static_cast<char>(dosName.size() | (isDir ? kDir : 0) | (own ? kHostName : 0)));
  if (own) {
    if (hostName.size() < 0x80) {
      bytes.push_back(static_cast<char>(hostName.size()));
    } else {
      bytes.push_back(static_cast<char>(0x80 | (hostName.size() & 0x7F)));
      bytes.push_back(static_cast<char>(hostName.size() >> 7));
    }
  }
  bytes.insert(bytes.end(), dosName.begin(), dosName.end());
  if (own) bytes.insert(bytes.end(), hostName.begin(), hostName.end());
}

// The side part is merged into the packed one once it holds more than this many
// entries, the removed ones included: about eight times the square root of the packed
// ones. An insertion into it moves 12 bytes for each entry after it, a merge copies
// every entry, so the side part can be long; this keeps both short.
std::size_t SideLimit(std::size_t packed) {
  return std::max<std::size_t>(32, static_cast<std::size_t>(8 * std::sqrt(double(packed))));
}

// The first eight bytes of a name, padded with zeros, as one number. Of two names, the
// one of the smaller number comes first, so that a lookup mostly compares numbers and
// compares names only where their first eight bytes agree.
std::uint64_t PrefixOf(std::string_view name) {
  std::uint64_t prefix = 0;
  if (std::endian::native == std::endian::little && name.size() >= 8) {  // most: one load
    std::memcpy(&prefix, name.data(), 8);
    return __builtin_bswap64(prefix);
  }
  for (std::size_t i = 0; i < name.size(); ++i)
    prefix |= std::uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * i);
  return prefix;
}

// Whether name (of this prefix) comes before other (of its own).
bool Before(std::string_view name, std::uint64_t prefix, std::string_view other,
            std::uint64_t otherPrefix) {
  return prefix != otherPrefix ? prefix < otherPrefix : name < other;
}

}  // namespace

// Inlined into every lookup: it is their inner step.
[[gnu::always_inline]] inline FolderEntries::Packed FolderEntries::Decode(const char* bytes,
                                                                          std::size_t offset) {
  const auto header = static_cast<unsigned char>(bytes[offset]);
  std::size_t at = offset + 1;
  std::size_t hostLength = 0;
  if ((header & kHostName) != 0) {
    const auto low = static_cast<unsigned char>(bytes[at++]);
    hostLength = low & 0x7F;
    if ((low & 0x80) != 0) hostLength |= std::size_t{static_cast<unsigned char>(bytes[at++])} << 7;
  }
  // Each name from its own pointer and length: copying the one view into the other
  // would go through memory, and stall the reads of it that follow.
  const char* dosName = bytes + at;
  const std::size_t dosLength = header & kLengthBits;
  at += dosLength;
  Packed entry;
  entry.view.dosName = std::string_view(dosName, dosLength);
  entry.view.hostName = hostLength == 0 ? std::string_view(dosName, dosLength)
                                        : std::string_view(bytes + at, hostLength);
  entry.view.isDir = (header & kDir) != 0;
  entry.gone = (header & kGone) != 0;
  entry.next = at + hostLength;
  return entry;
}

FolderEntries::Packed FolderEntries::SideEntry(std::size_t at) const {
  return Decode(added_->bytes.data(), added_->offsets[at]);
}

FolderEntries::Iterator::Iterator(const FolderEntries* owner, std::size_t packed, std::size_t side)
    : owner_(owner), packed_(packed), side_(side) {
  SkipGone();
}

bool FolderEntries::Iterator::PackedFirst() const {
  if (packed_ >= owner_->packed_.size()) return false;
  return side_ >= owner_->AddedCount() ||
         owner_->At(packed_).view.dosName < owner_->SideEntry(side_).view.dosName;
}

void FolderEntries::Iterator::SkipGone() {
  while (packed_ < owner_->packed_.size()) {
    Packed entry = owner_->At(packed_);
    if (!entry.gone) return;
    packed_ = entry.next;
  }
}

EntryView FolderEntries::Iterator::operator*() const {
  return PackedFirst() ? owner_->At(packed_).view : owner_->SideEntry(side_).view;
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

void FolderEntries::Pack(std::string_view dosName, std::string_view hostName, bool isDir) {
  const std::size_t offset = packed_.size();
  AppendPacked(packed_, dosName, hostName, isDir);
  if (packedCount_ % kIndexEvery == 0) {
    index_.push_back(static_cast<std::uint32_t>(offset));
    keys_.push_back(PrefixOf(dosName));
  }
  if (hostName != dosName) ++hostNamed_;
  ++packedCount_;
}

void FolderEntries::Assign(const std::vector<std::string>& dosNames,
                           const std::vector<std::string>& hostNames,
                           const std::vector<bool>& isDir) {
  // Sorted by each name's prefix first, so that most comparisons are of two numbers; of
  // two alike, the one given first comes first and stays.
  struct Sorted {
    std::uint64_t prefix;
    std::uint32_t at;
  };
  std::vector<Sorted> order(dosNames.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = {PrefixOf(dosNames[i]), static_cast<std::uint32_t>(i)};
  std::sort(order.begin(), order.end(), [&](const Sorted& a, const Sorted& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int names = dosNames[a.at].compare(dosNames[b.at]);
    return names != 0 ? names < 0 : a.at < b.at;
  });
  order.erase(std::unique(order.begin(), order.end(),
                          [&](const Sorted& a, const Sorted& b) {
                            return a.prefix == b.prefix && dosNames[a.at] == dosNames[b.at];
                          }),
              order.end());
  std::size_t bytes = 0;
  for (const Sorted& entry : order) bytes += PackedBytes(dosNames[entry.at], hostNames[entry.at]);
  *this = FolderEntries{};
  packed_.reserve(bytes);
  index_.reserve((order.size() + kIndexEvery - 1) / kIndexEvery);
  keys_.reserve(index_.capacity());
  for (const Sorted& entry : order) Pack(dosNames[entry.at], hostNames[entry.at], isDir[entry.at]);
}

std::size_t FolderEntries::PackedAt(std::string_view dosName) const {
  // The last run of 16 whose first entry is not after the name holds it, if any does.
  const std::uint64_t prefix = PrefixOf(dosName);
  if (keys_.empty() || prefix < keys_[0]) return std::string_view::npos;
  // The last run whose prefix is not above the name's, by halving without branches:
  // the halves' middles are fetched ahead, as the step that needs them is a miss in a
  // large folder's index more often than not.
  const std::uint64_t* run = keys_.data();
  for (std::size_t length = keys_.size(); length > 1;) {
    const std::size_t half = length / 2;
    __builtin_prefetch(run + half / 2);
    __builtin_prefetch(run + half + half / 2);
    run = run[half] <= prefix ? run + half : run;
    length -= half;
  }
  std::size_t at = static_cast<std::size_t>(run - keys_.data());
  // Runs of the name's very prefix come before it only where their first name does.
  while (keys_[at] == prefix && dosName < At(index_[at]).view.dosName) {
    if (at == 0) return std::string_view::npos;
    --at;
  }
  std::size_t offset = index_[at];
  for (std::size_t n = 0; n < kIndexEvery && offset < packed_.size(); ++n) {
    Packed entry = At(offset);
    const std::uint64_t entryPrefix = PrefixOf(entry.view.dosName);
    if (entryPrefix == prefix && entry.view.dosName == dosName)
      return entry.gone ? std::string_view::npos : offset;
    if (Before(dosName, prefix, entry.view.dosName, entryPrefix)) break;
    offset = entry.next;
  }
  return std::string_view::npos;
}

// The side entry's name is read only where the prefixes agree: its bytes lie anywhere
// in the side buffer, and reading them would cost a fetch from memory at every step.
bool FolderEntries::SideBefore(std::size_t at, std::string_view dosName,
                               std::uint64_t prefix) const {
  const std::uint64_t key = added_->keys[at];
  return key != prefix ? key < prefix : SideEntry(at).view.dosName < dosName;
}

std::size_t FolderEntries::SideAt(std::string_view dosName) const {
  const std::uint64_t prefix = PrefixOf(dosName);
  const std::size_t count = AddedCount();
  if (count == 0) return 0;
  // The first whose prefix is not below the name's, by halving without branches, as in
  // PackedAt; then past those of the very prefix whose names come before.
  const std::uint64_t* keys = added_->keys.data();
  const std::uint64_t* first = keys;
  for (std::size_t length = count; length > 1;) {
    const std::size_t half = length / 2;
    __builtin_prefetch(first + half / 2);
    __builtin_prefetch(first + half + half / 2);
    first = first[half] < prefix ? first + half : first;
    length -= half;
  }
  std::size_t at = static_cast<std::size_t>(first - keys) + (*first < prefix ? 1 : 0);
  while (at < count && SideBefore(at, dosName, prefix)) ++at;
  return at;
}

bool FolderEntries::InSide(std::size_t at, std::string_view dosName) const {
  return at < AddedCount() && SideEntry(at).view.dosName == dosName;
}

std::optional<DirEntry> FolderEntries::Find(std::string_view dosName) const {
  if (std::size_t offset = PackedAt(dosName); offset != std::string_view::npos)
    return At(offset).view.Copy();
  std::size_t at = SideAt(dosName);
  if (InSide(at, dosName)) return SideEntry(at).view.Copy();
  return std::nullopt;
}

void FolderEntries::Insert(std::string_view dosName, std::string_view hostName, bool isDir) {
  if (PackedAt(dosName) != std::string_view::npos) return;
  std::size_t at = SideAt(dosName);
  if (InSide(at, dosName)) return;
  if (added_ == nullptr) added_ = std::make_unique<Added>();
  Added& added = *added_;
  const std::size_t offset = added.bytes.size();
  AppendPacked(added.bytes, dosName, hostName, isDir);
  added.offsets.insert(added.offsets.begin() + static_cast<std::ptrdiff_t>(at),
                       static_cast<std::uint32_t>(offset));
  added.keys.insert(added.keys.begin() + static_cast<std::ptrdiff_t>(at), PrefixOf(dosName));
  if (hostName != dosName) ++hostNamed_;
  if (added.offsets.size() + added.gone > SideLimit(packedCount_ - gone_)) Merge();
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
  if (!InSide(at, dosName)) return false;
  const Packed entry = SideEntry(at);
  if (entry.view.hostName != entry.view.dosName) --hostNamed_;
  Added& added = *added_;
  added.offsets.erase(added.offsets.begin() + static_cast<std::ptrdiff_t>(at));
  added.keys.erase(added.keys.begin() + static_cast<std::ptrdiff_t>(at));
  // Its bytes stay in the side buffer until the next merge, which they bring nearer.
  if (added.offsets.size() + ++added.gone > SideLimit(packedCount_ - gone_)) Merge();
  return true;
}

void FolderEntries::Merge() {
  // One walk over the packed entries, copied in runs as their bytes stand, each side
  // entry copied in where it belongs: filling a large folder costs little more than a
  // copy of its names now and then.
  const std::size_t count = size();
  static const Added kNoneAdded;
  const Added& added = added_ != nullptr ? *added_ : kNoneAdded;
  FolderEntries merged;
  merged.packed_.resize(packed_.size() + added.bytes.size());
  merged.index_.reserve((count + kIndexEvery - 1) / kIndexEvery);
  merged.keys_.reserve(merged.index_.capacity());
  char* out = merged.packed_.data();
  std::size_t written = 0;  // bytes of merged
  std::size_t run = 0;      // the first packed byte not copied yet
  const auto note = [&](std::size_t offset, std::uint64_t prefix) {
    if (merged.packedCount_++ % kIndexEvery != 0) return;
    merged.index_.push_back(static_cast<std::uint32_t>(offset));
    merged.keys_.push_back(prefix);
  };
  const auto copyRun = [&](std::size_t end) {
    if (end == run) return;  // nothing, perhaps from no buffer at all
    std::memcpy(out + written, packed_.data() + run, end - run);
    written += end - run;
  };
  std::size_t side = 0;
  const auto copySide = [&](std::size_t until) {
    for (; side < until; ++side) {
      const std::size_t offset = added.offsets[side];
      const std::size_t bytes = SideEntry(side).next - offset;
      note(written, added.keys[side]);
      std::memcpy(out + written, added.bytes.data() + offset, bytes);
      written += bytes;
    }
  };
  for (std::size_t at = 0; at < packed_.size();) {
    const Packed entry = At(at);
    if (entry.gone) {
      copyRun(at);
      run = at = entry.next;
      continue;
    }
    const std::uint64_t prefix = PrefixOf(entry.view.dosName);
    std::size_t until = side;
    while (until < added.offsets.size() && SideBefore(until, entry.view.dosName, prefix)) ++until;
    if (until != side) {
      copyRun(at);
      run = at;
      copySide(until);
    }
    note(written + (at - run), prefix);
    at = entry.next;
  }
  copyRun(packed_.size());
  copySide(added.offsets.size());
  merged.packed_.resize(written);
  merged.hostNamed_ = hostNamed_;  // the same entries, whichever part they were in
  *this = std::move(merged);
}

std::size_t FolderEntries::Bytes() const {
  std::size_t bytes = packed_.capacity() + index_.capacity() * sizeof(std::uint32_t) +
                      keys_.capacity() * sizeof(std::uint64_t);
  if (added_ != nullptr) {
    bytes += sizeof(Added) + added_->bytes.capacity() +
             added_->offsets.capacity() * sizeof(std::uint32_t) +
             added_->keys.capacity() * sizeof(std::uint64_t);
  }
  return bytes;
}

}  // namespace corvane

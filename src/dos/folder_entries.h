#pragma once
// The visible entries of a host folder, sorted by DOS name, held compactly: a listing is
// kept for every folder a walk reads, so a tree of many files must cost little more per
// file than its names. The entries read from the host are packed one after the other
// into one buffer (a byte of lengths and kind, the DOS name, the host name only where it
// is another), with the place and the first eight bytes of every 16th entry for the
// lookups. Entries the program adds later are packed the same way into a side buffer as
// they come, with a sorted list of their places; the side part is merged in once it has
// grown to about eight times the square root of the rest, so that filling a large folder
// neither moves all of it for each file nor makes the lookups slow.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One entry as a lookup hands it out: its own copy, whatever becomes of the listing.
struct DirEntry {
  std::string dosName;   // upper-case 8.3 name or its XX~HHHHH.EXT alias
  std::string hostName;  // the name on the host
  bool isDir = false;
};

// One entry as a walk over the entries shows it, valid while the entries are unchanged.
struct EntryView {
  std::string_view dosName;
  std::string_view hostName;
  bool isDir = false;
  DirEntry Copy() const { return {std::string(dosName), std::string(hostName), isDir}; }
};

class FolderEntries {
 public:
  // Replaces the entries by these (in any order); of two with one DOS name, the first.
  void Assign(const std::vector<std::string>& dosNames, const std::vector<std::string>& hostNames,
              const std::vector<bool>& isDir);

  std::size_t size() const { return packedCount_ - gone_ + AddedCount(); }
  bool empty() const { return size() == 0; }
  // The entry shown under exactly this DOS name.
  std::optional<DirEntry> Find(std::string_view dosName) const;
  // Adds an entry under a DOS name that no entry has (one that has it stays as it is).
  void Insert(std::string_view dosName, std::string_view hostName, bool isDir);
  // Removes the entry shown under the DOS name; false when there is none.
  bool Erase(std::string_view dosName);
  // Whether every entry's host name is its DOS name.
  bool AllPlain() const { return hostNamed_ == 0; }
  // The memory the entries hold.
  std::size_t Bytes() const;

  // In DOS name order.
  class Iterator {
   public:
    using value_type = EntryView;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    EntryView operator*() const;
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const Iterator& other) const {
      return packed_ == other.packed_ && side_ == other.side_;
    }

   private:
    friend class FolderEntries;
    Iterator(const FolderEntries* owner, std::size_t packed, std::size_t side);
    bool PackedFirst() const;
    void SkipGone();
    const FolderEntries* owner_ = nullptr;
    std::size_t packed_ = 0;  // the offset of the next packed entry
    std::size_t side_ = 0;
  };
  Iterator begin() const { return Iterator(this, 0, 0); }
  Iterator end() const { return Iterator(this, packed_.size(), AddedCount()); }

 private:
  // One packed entry decoded: its names and the offset of the next.
  struct Packed {
    EntryView view;
    bool gone = false;
    std::size_t next = 0;
  };
  static Packed Decode(const char* bytes, std::size_t offset);
  Packed At(std::size_t offset) const { return Decode(packed_.data(), offset); }
  Packed SideEntry(std::size_t at) const;  // the side part's at-th entry in DOS name order
  void Pack(std::string_view dosName, std::string_view hostName, bool isDir);
  // The offset of the live packed entry of that DOS name, or npos.
  std::size_t PackedAt(std::string_view dosName) const;
  std::size_t SideAt(std::string_view dosName) const;  // the first not before it
  // Whether the side part's at-th entry comes before the name of that prefix.
  bool SideBefore(std::size_t at, std::string_view dosName, std::uint64_t prefix) const;
  bool InSide(std::size_t at, std::string_view dosName) const;
  void Merge();

  // The side part: the entries added since the last merge. Made at the first, so that
  // the many listings never added to (a walk keeps one for every folder) cost no more.
  struct Added {
    std::vector<char> bytes;             // packed, as they were added
    std::vector<std::uint32_t> offsets;  // of those still there, in DOS name order
    std::vector<std::uint64_t> keys;     // the prefix of each of them
    std::uint32_t gone = 0;              // removed since the last merge
  };
  std::size_t AddedCount() const { return added_ != nullptr ? added_->offsets.size() : 0; }

  std::vector<char> packed_;          // the entries in DOS name order
  std::vector<std::uint32_t> index_;  // the offset of every 16th of them
  std::vector<std::uint64_t> keys_;   // the prefix of each of those (see PrefixOf)
  std::uint32_t packedCount_ = 0;     // entries packed, the removed ones included
  std::uint32_t gone_ = 0;            // packed entries marked removed
  std::unique_ptr<Added> added_;      // none until an entry is added
  std::uint32_t hostNamed_ = 0;       // entries whose host name is not their DOS name
};

}  // namespace corvane

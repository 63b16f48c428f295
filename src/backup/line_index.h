#pragma once
// Lines of a catalogue found by their text: an open table of the lines' numbers with a
// part of each text's hash beside it, so that looking a text up reads one run of the
// table and a line's text only where the hashes agree. A catalogue is looked up twice
// for every file a backup copies, mostly for texts it does not hold.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class LineIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The first line added of this text, or kNone; `lines` are those the index was made of.
  std::size_t Find(std::string_view text, const std::vector<std::string>& lines) const;
  // Adds line `at` of `lines`, unless a line of its text was added before.
  void Add(std::size_t at, const std::vector<std::string>& lines);
  std::size_t size() const { return count_; }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t line = 0;  // the line's number plus one; 0 for an empty slot
  };
  // The slot holding a line of this text, else the empty one where it would go.
  std::size_t SlotOf(std::string_view text, std::uint32_t hash,
                     const std::vector<std::string>& lines) const;
  void Grow();

  std::vector<Slot> slots_;  // a power of two of them, at most half taken
  std::size_t count_ = 0;
};

}  // namespace corvane

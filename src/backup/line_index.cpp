/*
 * Finds a line by its text through linear probing in a hash table that holds line numbers, not
 * text, so the lines already added must stay unchanged at their positions.
 */
#include "backup/line_index.h"

#include <functional>
#include <stdexcept>

namespace corvane {

namespace {

std::uint32_t HashOf(std::string_view text) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
}

}  // namespace

std::size_t LineIndex::SlotOf(std::string_view text, std::uint32_t hash,
                              const std::vector<std::string>& lines) const {
  // Needs a non-empty table; the probe ends because at least half the slots are free.
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at].line != 0 && (slots_[at].hash != hash || lines[slots_[at].line - 1] != text))
    at = (at + 1) & mask;
  return at;
}

std::size_t LineIndex::Find(std::string_view text, const std::vector<std::string>& lines) const {
  if (slots_.empty()) return kNone;
  const Slot& slot = slots_[SlotOf(text, HashOf(text), lines)];
  return slot.line == 0 ? kNone : slot.line - 1;
}

void LineIndex::Add(std::size_t at, const std::vector<std::string>& lines) {
  // The stored at + 1 must not wrap to 0, which marks an empty slot.
  if (at >= 0xFFFFFFFFu) throw std::length_error("catalogue too long to index");
  // Growing moves slots, so it precedes the probe: with 64 slots, the 33rd text gives 66 > 64 and
  // doubles them.
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const std::uint32_t hash = HashOf(lines[at]);
  Slot& slot = slots_[SlotOf(lines[at], hash, lines)];
  if (slot.line != 0) return;  // a line of this text came before
  slot = {hash, static_cast<std::uint32_t>(at + 1)};
  ++count_;
}

void LineIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.line == 0) continue;
    // Texts already in the table are distinct, so the stored hash is enough to place them.
    std::size_t i = slot.hash & mask;
    while (slots_[i].line != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace corvane

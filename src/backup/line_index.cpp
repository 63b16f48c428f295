#include "backup/line_index.h"

#include <functional>
#include <stdexcept>

namespace corvane {

namespace {

std::uint32_t HashOf(std::string_view text) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
}

}  // namespace

std::size_t LineIndex::Find(std::string_view text, const std::vector<std::string>& lines) const {
  if (slots_.empty()) return kNone;
  const std::uint32_t hash = HashOf(text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.line == 0) return kNone;
    if (slot.hash == hash && lines[slot.line - 1] == text) return slot.line - 1;
  }
}

void LineIndex::Add(std::size_t at, const std::vector<std::string>& lines) {
  if (at >= 0xFFFFFFFFu) throw std::length_error("catalogue too long to index");
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const std::string_view text = lines[at];
  const std::uint32_t hash = HashOf(text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.line == 0) {
      slot = {hash, static_cast<std::uint32_t>(at + 1)};
      ++count_;
      return;
    }
    if (slot.hash == hash && lines[slot.line - 1] == text) return;
  }
}

void LineIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.line == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].line != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace corvane

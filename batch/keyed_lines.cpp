#include "batch/keyed_lines.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "text/byte_mask.h"
#include "batch/look_ahead.h"

namespace batch {

// Eight bytes at a time, mixed so that the high bits, which pick the slot
// or the part, depend on every byte. 0 is kept for empty slots.
namespace {

// The window's table's hash (each byte added to 31 times the hash so far),
// taken modulo the slots: keys that count up, as the records of many files
// do, hash to neighbouring slots, so that a text 1 in the order of text 2
// finds its partners in slots next to each other instead of in a cache miss
// each.
uint32_t IndexHashOf(std::string_view key) {
  uint32_t hash = 0;
  for (unsigned char byte : key) hash = hash * 31 + byte;
  return hash;
}

}  // namespace

uint32_t HashOfKey(std::string_view key, uint32_t seed) {
  const auto folded = uint32_t(WideHashOfKey(key, seed) >> 32);
  return folded == 0 ? 1 : folded;
}

uint64_t WideHashOfKey(std::string_view key, uint32_t seed) {
  constexpr uint64_t kMultiplier = 0xff51afd7ed558ccdull;
  uint64_t hash = (0x9e3779b97f4a7c15ull ^ key.size()) * (2 * uint64_t(seed) + 1);
  for (size_t at = 0; at < key.size(); at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, key.data() + at, std::min<size_t>(8, key.size() - at));
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  return (hash ^ seed) * 0xc4ceb9fe1a85ec53ull;
}

// The slots, and the sizes of lines given by their sizes.
uint64_t KeyedLines::BytesFor(uint64_t bytes, uint64_t lines) {
  return bytes + (2 * lines + 1) * sizeof(Slot) + lines * sizeof(uint64_t);
}

KeyedLines::KeyedLines(text::Text text, std::string_view separator) : text_(std::move(text)), separator_(separator) {
  MakeSlots(uint64_t(text::ByteMask('\n').CountIn(text_)) + 1);
  const text::PieceRange lines = text::LinesOf(text_);
  auto line = lines.begin();
  AddEach([&]() -> std::optional<std::string_view> {
    if (line == lines.end()) return std::nullopt;
    const std::string_view next = *line;
    ++line;
    return next;
  });
}

KeyedLines::KeyedLines(text::Text text, const std::vector<uint64_t>& line_sizes, std::string_view separator)
    : text_(std::move(text)), separator_(separator) {
  MakeSlots(line_sizes.size());
  size_t start = 0;
  auto size = line_sizes.begin();
  AddEach([&]() -> std::optional<std::string_view> {
    if (size == line_sizes.end()) return std::nullopt;
    const std::string_view line = std::string_view(text_).substr(start, size_t(*size));
    start += size_t(*size++);
    return line;
  });
}

// Twice as many slots as lines, so that a probe for a key that is not there
// (half of the lookups in a typical merge) meets an empty slot soon.
void KeyedLines::MakeSlots(uint64_t lines) {
  if (lines >= uint64_t(UINT32_MAX) / 2) throw std::bad_alloc();
  slot_count_ = size_t(2 * lines + 1);
  slots_ = std::make_unique<Slot[]>(slot_count_);
}

// The lines are added in order, a line's first slot fetched a run before
// (LookAhead); a later line with the same key takes the earlier one's place.
void KeyedLines::AddEach(const std::function<std::optional<std::string_view>()>& next_line) {
  struct Keyed {
    std::string_view line, key;
    uint32_t hash = 0;
  };
  LookAhead<Keyed>(
      [&](Keyed& keyed) {
        for (std::optional<std::string_view> line; (line = next_line());) {
          const std::string_view key = jobs::KeyOfText2Line(*line, separator_);
          if (key.empty()) continue;  // never found
          keyed = {*line, key, IndexHashOf(key)};
          return true;
        }
        return false;
      },
      [this](const Keyed& keyed) { __builtin_prefetch(&slots_[SlotOf(keyed.hash)], 1); }, [](const Keyed&) {},
      [this](const Keyed& keyed) { Add(keyed.line, keyed.key, keyed.hash); });
}

void KeyedLines::Add(std::string_view line, std::string_view key, uint32_t hash) {
  const Slot added{uint64_t(line.data() - text_.data()) + 1, hash,
                   line.size() < kLongLine ? uint32_t(line.size()) : kLongLine};
  for (size_t i = SlotOf(hash);; i = i + 1 == slot_count_ ? 0 : i + 1) {
    Slot& slot = slots_[i];
    if (slot.line == 0 || (slot.hash == hash && HoldsKey(LineAt(slot), key))) {
      slot = added;  // a later line with the same key takes the earlier one's place
      return;
    }
  }
}

std::string_view KeyedLines::Find(std::string_view key) const {
  const uint32_t hash = IndexHashOf(key);
  return FindFrom(SlotOf(hash), hash, key);
}

// A key's first slot is fetched as it comes, and the line that slot names
// half a run later (LookAhead).
void KeyedLines::FindEach(const std::function<std::optional<std::string_view>()>& next_key,
                          const std::function<void(std::string_view line)>& found) const {
  struct Asked {
    std::string key;  // a copy: the one given lasts only until the next
    uint32_t hash = 0;
    size_t slot = 0;
  };
  LookAhead<Asked>(
      [&](Asked& asked) {
        const std::optional<std::string_view> key = next_key();
        if (!key) return false;
        asked.key.assign(*key);
        asked.hash = IndexHashOf(asked.key);
        asked.slot = SlotOf(asked.hash);
        return true;
      },
      [this](const Asked& asked) { __builtin_prefetch(&slots_[asked.slot]); },
      [this](const Asked& asked) {
        if (const Slot& slot = slots_[asked.slot]; slot.line != 0) __builtin_prefetch(text_.data() + slot.line - 1);
      },
      [&](const Asked& asked) { found(FindFrom(asked.slot, asked.hash, asked.key)); });
}

std::string_view KeyedLines::FindFrom(size_t first_slot, uint32_t hash, std::string_view key) const {
  for (size_t i = first_slot;; i = i + 1 == slot_count_ ? 0 : i + 1) {
    const Slot& slot = slots_[i];
    if (slot.line == 0) return {};
    if (slot.hash == hash) {
      const std::string_view line = LineAt(slot);
      if (HoldsKey(line, key)) return line;
    }
  }
}

// The line starts with the key, and the first separator in it starts right
// after the key: found in the key and one separator's length alone.
bool KeyedLines::HoldsKey(std::string_view line, std::string_view key) const {
  if (!line.starts_with(key)) return false;
  const std::string_view head = line.substr(0, key.size() + separator_.size());
  return jobs::KeyOfText2Line(head, separator_).size() == key.size();
}

// A line of that size or more ends where text::LinesOf ended it.
std::string_view KeyedLines::LineAt(const Slot& slot) const {
  const size_t start = size_t(slot.line - 1);
  if (slot.line_size != kLongLine) return std::string_view(text_).substr(start, slot.line_size);
  const size_t end = std::min(text::FindLineEnd(text_, start), text_.size());
  return std::string_view(text_).substr(start, end - start);
}

}  // namespace batch

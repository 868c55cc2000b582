// The lines of a text 2 by their keys, for a merge of large texts: an index
// over the lines held as they are, in place of the window's hash table
// (MergeTexts), which copies every line.
//
// A line's key is jobs::KeyOfText2Line, and of two lines with the same key
// the later one is found, as in the window. Lines with an empty key are
// never found and take no room. The index takes 16 bytes a slot, two slots
// a line, beside the text itself (BytesFor).
//
// Contract: built whole by the constructor (std::bad_alloc when memory runs
// out); Find then from any number of threads at once, and the lines it gives
// stay valid while the object lives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "jobs/merge_texts.h"
#include "text/text.h"

namespace batch {

// A key's hash for a seed: each level of the spreading of a large merge
// (partitioned_merge.h) takes a seed of its own, so that the keys that one
// level puts together are spread evenly by the next. (The index hashes
// otherwise: its slots follow the order of keys that count up.)
uint32_t HashOfKey(std::string_view key, uint32_t seed);
// All 64 bits of the hash that HashOfKey folds to 32 (never 0).
uint64_t WideHashOfKey(std::string_view key, uint32_t seed);

class KeyedLines : public jobs::PartnerLines {
 public:
  // The lines of a box's text (lines ended by CR LF, as text::LinesOf finds
  // them).
  KeyedLines(text::Text text, std::string_view separator);
  // Lines given by their sizes, one after the other in `text` without line
  // ends.
  KeyedLines(text::Text text, const std::vector<uint64_t>& line_sizes, std::string_view separator);

  std::string_view Find(std::string_view key) const override;
  // Find for each key that `next_key` gives (nothing after the last), each
  // line handed to `found` in the keys' order: faster for many keys than one
  // at a time, as each key's slot and line are fetched from memory while the
  // keys before it are compared. A key need only stay valid until the next
  // call of next_key.
  void FindEach(const std::function<std::optional<std::string_view>()>& next_key,
                const std::function<void(std::string_view line)>& found) const;

  // What an index of a text of `bytes` with `lines` lines takes at most
  // while it is made, the text and the sizes of its lines included.
  static uint64_t BytesFor(uint64_t bytes, uint64_t lines);

 private:
  struct Slot {
    uint64_t line;       // where the line starts, plus one; 0 for an empty slot
    uint32_t hash;       // of the key
    uint32_t line_size;  // kLongLine for lines of that size or more
  };
  static constexpr uint32_t kLongLine = UINT32_MAX;

  void MakeSlots(uint64_t lines);
  void AddEach(const std::function<std::optional<std::string_view>()>& next_line);
  void Add(std::string_view line, std::string_view key, uint32_t hash);
  size_t SlotOf(uint32_t hash) const { return size_t(hash % slot_count_); }
  bool HoldsKey(std::string_view line, std::string_view key) const;
  std::string_view LineAt(const Slot& slot) const;
  std::string_view FindFrom(size_t slot, uint32_t hash, std::string_view key) const;

  const text::Text text_;
  const text::Text separator_;
  size_t slot_count_ = 0;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace batch

#include "batch/partitioned_merge.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <new>
#include <span>
#include <string>
#include <unordered_map>

#include "batch/keyed_lines.h"
#include "batch/look_ahead.h"

namespace batch {
namespace {

// Parts made at once: each has two files open while the texts are spread,
// and one while the answers are gathered; a part still too large is spread
// again, to this depth at most (beyond it lie keys repeated over many lines,
// which no spreading divides: IndexOfLastLines).
constexpr size_t kMostParts = 64;
constexpr uint32_t kDeepestLevel = 4;
constexpr size_t kLeastBuffer = size_t(64) << 10, kLargestBuffer = size_t(1) << 20;

// A failure of the temporary files, from wherever it is found to the end of
// Make.
struct TemporaryFilesFailed {
  int error;
};

size_t PartOf(std::string_view key, uint32_t level, size_t parts) {
  return size_t((uint64_t(HashOfKey(key, level + 1)) * parts) >> 32);
}

// A fifth more than the mean, for the parts the hash makes larger; no more
// parts than lines.
size_t PartsFor(uint64_t bytes, uint64_t lines, uint64_t part_bytes) {
  const uint64_t needed = KeyedLines::BytesFor(bytes, lines);
  const uint64_t parts = (needed + needed / 5) / std::max<uint64_t>(part_bytes, 1) + 1;
  return size_t(std::clamp<uint64_t>(std::min(parts, lines), 2, kMostParts));
}

// The parts' files share a quarter of a part's memory.
size_t BufferFor(uint64_t part_bytes, size_t parts) {
  return size_t(std::clamp<uint64_t>(part_bytes / 4 / (2 * parts), kLeastBuffer, kLargestBuffer));
}

void Check(const RecordFile& file) {
  if (file.error() != 0) throw TemporaryFilesFailed{file.error()};
}

// The keys of text 1, as a set that may hold a few keys more (a Bloom
// filter): a text-2 line whose key it does not hold is no text-1 line's
// partner and needs no room on the disk. Ten bits a key, within
// `most_bytes`; about one key in sixty is let through by mistake (one in a
// hundred and twenty if a key's bits were spread over the whole filter).
//
// A filter of millions of keys lies far beyond the cache, and a merge looks
// at every key of both texts: a key's bits all lie in one word, so that a
// look costs one miss of the cache rather than one a bit, and keys are taken
// a run at a time, each key's word fetched while the ones before it are
// looked at.
class KeyFilter {
 public:
  KeyFilter(uint64_t keys, uint64_t most_bytes)
      : words_(size_t(std::clamp<uint64_t>(keys * 10 / 64 + 1, 1, std::max<uint64_t>(most_bytes / 8, 1)))) {}

  void AddAll(std::span<const std::string_view> keys) {
    ForEachAhead(keys, [this](size_t, const Bits& bits) { words_[bits.word] |= bits.mask; });
  }
  // held[i]: whether the filter may hold keys[i].
  void MayHoldEach(std::span<const std::string_view> keys, std::vector<char>& held) const {
    held.resize(keys.size());
    ForEachAhead(keys, [&](size_t i, const Bits& bits) { held[i] = (words_[bits.word] & bits.mask) == bits.mask; });
  }

 private:
  static constexpr uint32_t kSeed = 0x66696c74;  // none of the levels' seeds
  static constexpr int kBits = 6;

  struct Bits {
    size_t word;
    uint64_t mask;
  };

  // The word from the hash's upper half; the bits, six bits of the hash
  // each, from the lower half mixed once more.
  Bits BitsOf(std::string_view key) const {
    const uint64_t hash = WideHashOfKey(key, kSeed);
    const uint64_t mixed = ((hash & 0xffffffff) ^ hash >> 45) * 0x9e3779b97f4a7c15ull;
    uint64_t mask = 0;
    for (int i = 0; i < kBits; ++i) mask |= uint64_t(1) << (mixed >> (64 - 6 * (i + 1)) & 63);
    return {size_t((hash >> 32) * words_.size() >> 32), mask};
  }

  // visit(i, bits of keys[i]) in order, each key's word fetched a run before
  // (LookAhead).
  template <typename Visit>
  void ForEachAhead(std::span<const std::string_view> keys, const Visit& visit) const {
    struct Key {
      size_t index = 0;
      Bits bits{};
    };
    size_t next = 0;
    LookAhead<Key>(
        [&](Key& key) {
          if (next == keys.size()) return false;
          key = {next, BitsOf(keys[next])};
          ++next;
          return true;
        },
        [this](const Key& key) { __builtin_prefetch(&words_[key.bits.word]); }, [](const Key&) {},
        [&visit](const Key& key) { visit(key.index, key.bits); });
  }

  std::vector<uint64_t> words_;
};

// One part: the text-2 lines and the text-1 keys that it took.
struct Part {
  std::optional<RecordFile> lines, keys;
};

class Work {
 public:
  explicit Work(const PartitionSettings& settings) : settings_(settings) {}

  RecordFile NewFile(size_t buffer_bytes) const {
    int error = 0;
    std::optional<RecordFile> file = RecordFile::Create(settings_.folder, buffer_bytes, &error);
    if (!file) throw TemporaryFilesFailed{error};
    return std::move(*file);
  }

  // Text-2 lines and text-1 keys into `parts` parts by their keys' hashes
  // for `level`.
  class Spreader {
   public:
    Spreader(const Work& work, uint32_t level, size_t parts, size_t buffer_bytes)
        : work_(work), level_(level), parts_(parts) {
      for (Part& part : parts_) {
        part.lines.emplace(work.NewFile(buffer_bytes));
        part.keys.emplace(work.NewFile(buffer_bytes));
      }
    }
    // A text-2 line with its key, which is not empty.
    void AddLine(std::string_view line, std::string_view key) {
      parts_[PartOf(key, level_, parts_.size())].lines->Put(line);
    }
    void AddKey(std::string_view key) { parts_[PartOf(key, level_, parts_.size())].keys->Put(key); }
    std::vector<Part> Finish() {
      for (Part& part : parts_) {
        part.lines->Finish();
        part.keys->Finish();
        Check(*part.lines);
        Check(*part.keys);
      }
      return std::move(parts_);
    }

   private:
    const Work& work_;
    const uint32_t level_;
    std::vector<Part> parts_;
  };

  // The answers of each part, made at `level`, in turn; `done` is told of
  // each part answered.
  std::vector<RecordFile> AnswerAll(std::vector<Part> parts, uint32_t level,
                                    const std::function<void(size_t)>& done) const {
    std::vector<RecordFile> answers;
    const size_t buffer_bytes = BufferFor(settings_.part_bytes, parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      answers.push_back(NewFile(buffer_bytes));
      Answer(parts[i], answers.back(), level);
      parts[i].lines.reset();
      parts[i].keys.reset();
      answers.back().Finish();
      Check(answers.back());
      if (done) done(i + 1);
    }
    return answers;
  }

 private:
  // For each key of the part in order, its partner line into `answers`, or
  // an empty record.
  void Answer(Part& part, RecordFile& answers, uint32_t level) const {
    RecordFile& lines = *part.lines;
    RecordFile& keys = *part.keys;
    if (keys.records() == 0) return;  // no key asks this part
    const bool fits = KeyedLines::BytesFor(lines.bytes(), lines.records()) <= settings_.part_bytes;
    if (fits || lines.records() < 2 || level + 1 >= kDeepestLevel) {
      const KeyedLines index = fits || lines.records() < 2 ? IndexOf(lines) : IndexOfLastLines(lines);
      part.lines.reset();
      index.FindEach([&keys] { return keys.Next(); }, [&answers](std::string_view line) { answers.Put(line); });
      Check(keys);
      return;
    }
    const size_t count = PartsFor(lines.bytes(), lines.records(), settings_.part_bytes);
    Spreader spreader(*this, level + 1, count, BufferFor(settings_.part_bytes, count));
    while (std::optional<std::string_view> line = lines.Next()) {
      spreader.AddLine(*line, jobs::KeyOfText2Line(*line, settings_.separator));
    }
    while (std::optional<std::string_view> key = keys.Next()) spreader.AddKey(*key);
    Check(lines);
    Check(keys);
    part.lines.reset();
    std::vector<RecordFile> sub_answers = AnswerAll(spreader.Finish(), level + 1, nullptr);
    if (!keys.Rewind()) throw TemporaryFilesFailed{keys.error() != 0 ? keys.error() : EIO};
    while (std::optional<std::string_view> key = keys.Next()) {
      RecordFile& from = sub_answers[PartOf(*key, level + 1, count)];
      std::optional<std::string_view> answer = from.Next();
      if (!answer) throw TemporaryFilesFailed{from.error() != 0 ? from.error() : EIO};
      answers.Put(*answer);
    }
    Check(keys);
  }

  // Lines beyond what a 32-bit program can hold in one piece are more than
  // its memory, not a reason to end.
  KeyedLines IndexOf(RecordFile& lines) const {
    if (lines.bytes() > text::Text().max_size()) throw std::bad_alloc();
    return IndexOfTaken(lines, lines.bytes(), lines.records(), [](uint64_t, std::string_view) { return true; });
  }

  // A part that spreading no longer divides holds a few keys with many lines
  // each (one key in a whole text 2 of lines, say). Only the last line of a
  // key can be its partner, so only those are indexed: the first pass finds
  // each key's last line, the second takes them.
  KeyedLines IndexOfLastLines(RecordFile& lines) const {
    std::unordered_map<std::string_view, uint64_t> last;  // key → number of its last line
    std::deque<std::string> keys;                          // where the map's keys live
    for (uint64_t number = 0; std::optional<std::string_view> line = lines.Next(); ++number) {
      const std::string_view key = jobs::KeyOfText2Line(*line, settings_.separator);
      auto found = last.find(key);
      if (found == last.end()) found = last.emplace(keys.emplace_back(key), number).first;
      found->second = number;
    }
    Check(lines);
    if (!lines.Rewind()) throw TemporaryFilesFailed{lines.error() != 0 ? lines.error() : EIO};
    return IndexOfTaken(lines, 0, 0, [&](uint64_t number, std::string_view line) {
      return last.at(jobs::KeyOfText2Line(line, settings_.separator)) == number;
    });
  }

  // The lines of a part that `take(number, line)` takes, read from the
  // part's file (`bytes` and `count` of them expected) and indexed.
  template <typename Take>
  KeyedLines IndexOfTaken(RecordFile& lines, uint64_t bytes, uint64_t count, const Take& take) const {
    text::Text text;
    text.reserve(size_t(bytes));
    std::vector<uint64_t> sizes;
    sizes.reserve(size_t(count));
    for (uint64_t number = 0; std::optional<std::string_view> line = lines.Next(); ++number) {
      if (!take(number, *line)) continue;
      text.append(*line);
      sizes.push_back(line->size());
    }
    Check(lines);
    return KeyedLines(std::move(text), sizes, settings_.separator);
  }

  const PartitionSettings& settings_;
};

// Progress: spreading the two texts is the first half of the work, the
// parts' answers the second.
void Tell(const PartitionSettings& settings, uint64_t done, uint64_t total, int from, int to) {
  if (settings.progress) settings.progress(from + int((to - from) * std::min<uint64_t>(done, total) / std::max<uint64_t>(total, 1)));
}

}  // namespace

std::unique_ptr<PartitionedPartners> PartitionedPartners::Make(InputBlocks& text2, InputBlocks& text1,
                                                               const Sizes& sizes, const PartitionSettings& settings,
                                                               PartitionFailure* failure) {
  const Work work(settings);
  try {
    const size_t count = PartsFor(sizes.text2_bytes, sizes.text2_lines, settings.part_bytes);
    Work::Spreader spreader(work, 0, count, BufferFor(settings.part_bytes, count));
    // The filter takes what the parts' indexes take later, a half at most.
    KeyFilter keys1(sizes.text1_lines, settings.part_bytes / 2);
    const uint64_t total = sizes.text2_bytes + sizes.text1_bytes;
    uint64_t read = 0;
    std::vector<std::string_view> keys, lines;  // of a block
    std::vector<char> held;
    while (std::optional<InputBlock> block = text1.Next()) {
      read += block->bytes.size();
      const InputBlock box = InputBlocks::Box(std::move(*block));
      keys.clear();
      for (std::string_view line : text::LinesOf(box.bytes)) {
        const std::string_view key = jobs::KeyOfText1Line(line, settings.separator);
        if (key.empty()) continue;
        spreader.AddKey(key);
        keys.push_back(key);
      }
      keys1.AddAll(keys);
      Tell(settings, read, total, 0, 50);
    }
    text1.Finish();
    if (text1.error() != 0) {
      *failure = {PartitionFailure::kText1, text1.error()};
      return nullptr;
    }
    while (std::optional<InputBlock> block = text2.Next()) {
      read += block->bytes.size();
      const InputBlock box = InputBlocks::Box(std::move(*block));
      keys.clear();
      lines.clear();
      for (std::string_view line : text::LinesOf(box.bytes)) {
        const std::string_view key = jobs::KeyOfText2Line(line, settings.separator);
        if (key.empty()) continue;
        keys.push_back(key);
        lines.push_back(line);
      }
      keys1.MayHoldEach(keys, held);
      for (size_t i = 0; i < keys.size(); ++i) {
        if (held[i]) spreader.AddLine(lines[i], keys[i]);
      }
      Tell(settings, read, total, 0, 50);
    }
    text2.Finish();
    if (text2.error() != 0) {
      *failure = {PartitionFailure::kText2, text2.error()};
      return nullptr;
    }
    std::vector<RecordFile> answers =
        work.AnswerAll(spreader.Finish(), 0, [&](size_t done) { Tell(settings, done, count, 50, 100); });
    return std::unique_ptr<PartitionedPartners>(new PartitionedPartners(settings.separator, std::move(answers)));
  } catch (const TemporaryFilesFailed& failed) {
    *failure = {PartitionFailure::kTemporaryFiles, failed.error};
    return nullptr;
  }
}

std::unique_ptr<jobs::PartnerLines> PartitionedPartners::PartnersOf(std::string_view block) {
  text::Text partners;
  std::vector<uint64_t> sizes;
  for (std::string_view line : text::LinesOf(block)) {
    const std::string_view key = jobs::KeyOfText1Line(line, separator_);
    if (key.empty()) continue;
    RecordFile& from = answers_[PartOf(key, 0, answers_.size())];
    std::optional<std::string_view> answer = from.Next();
    if (!answer) {
      error_ = from.error() != 0 ? from.error() : EIO;
      return nullptr;
    }
    if (answer->empty()) continue;
    partners.append(*answer);
    sizes.push_back(answer->size());
  }
  return std::make_unique<KeyedLines>(std::move(partners), sizes, separator_);
}

}  // namespace batch

// BlockText against one plain string given the same edits: texts of a few
// blocks, edits of every size at random places (inside a block, across
// block ends, whole blocks; in one piece or two), appends with and without line ends (also CR and
// LF split between two appends), and the ranges and views read back. Texts
// shared on the way keep what they held through every later edit.
#include "toolkit/block_text.h"

#include <gtest/gtest.h>

#include <random>

#include "toolkit/line_ends.h"

namespace toolkit {
namespace {

constexpr size_t kBlock = BlockText::kBlockBytes;

class Texts {
 public:
  explicit Texts(uint64_t seed) : random_(seed) {}

  size_t Below(size_t n) { return n == 0 ? 0 : size_t(random_() % n); }

  std::string Bytes(size_t size) {
    static const char kAlphabet[] = "ab\r\n\xD6\xD0-";
    std::string bytes(size, 'x');
    for (char& c : bytes) c = kAlphabet[Below(sizeof kAlphabet - 1)];
    return bytes;
  }
  // Mostly a keystroke, sometimes a line or a whole paste.
  size_t EditSize() {
    switch (Below(4)) {
      case 0: return Below(3);
      case 1: return Below(200);
      case 2: return Below(kBlock / 2);
      default: return Below(3 * kBlock);
    }
  }

 private:
  std::mt19937_64 random_;
};

// Every byte read back as the views give them, one after the other.
std::string ThroughViews(const BlockText& text, size_t from, size_t max_bytes) {
  std::string out;
  while (from < text.size()) {
    std::string_view view = text.View(from, max_bytes);
    EXPECT_FALSE(view.empty());
    out += view;
    from += view.size();
  }
  return out;
}

TEST(BlockText, AgreesWithOneStringThroughRandomEdits) {
  Texts random(7);
  BlockText blocks;
  std::string plain;
  bool lone_cr_blocks = false, lone_cr_plain = false;
  std::vector<std::pair<SharedText, std::string>> shared;  // and what it held when shared
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = random.Bytes(random.EditSize());
    switch (random.Below(3)) {
      case 0: {
        const size_t from = random.Below(plain.size() + 1);
        const size_t to = from + random.Below(std::min(plain.size() - from, random.EditSize()) + 1);
        if (random.Below(2) == 0) {
          blocks.Replace(from, to, bytes);
        } else {  // in two pieces, as a large paste lands
          const std::string_view all = bytes;
          const size_t cut = random.Below(bytes.size() + 1);
          const std::string_view pieces[] = {all.substr(0, cut), all.substr(cut)};
          blocks.Replace(from, to, pieces);
        }
        plain.replace(from, to - from, bytes);
        lone_cr_blocks = lone_cr_plain = false;
        break;
      }
      case 1:
        blocks.AppendLines(bytes, lone_cr_blocks);
        AppendLines(plain, bytes, lone_cr_plain);
        break;
      default:
        blocks.Append(bytes);
        plain += bytes;
        lone_cr_blocks = lone_cr_plain = false;
        break;
    }
    ASSERT_EQ(blocks.size(), plain.size()) << "round " << round;
    ASSERT_TRUE(blocks.ToText() == plain) << "round " << round;
    ASSERT_EQ(lone_cr_blocks, lone_cr_plain) << "round " << round;
    const size_t from = random.Below(plain.size() + 1), to = from + random.Below(plain.size() - from + 2);
    ASSERT_TRUE(blocks.Copy(from, to) == plain.substr(from, to - from)) << "round " << round;
    ASSERT_TRUE(ThroughViews(blocks, from, 1 + random.Below(kBlock)) == plain.substr(from)) << "round " << round;
    if (round % 15 == 0) {
      if (shared.size() == 3) shared.erase(shared.begin());
      shared.emplace_back(blocks.Share(), plain);
    }
    for (const auto& [text, held] : shared) ASSERT_TRUE(text.ToText() == held) << "round " << round;
    if (plain.size() > 8 * kBlock) {  // keep the texts a few blocks long
      blocks.Replace(0, plain.size() / 2, std::string_view());
      plain.erase(0, plain.size() / 2);
    }
  }
}

TEST(BlockText, AKeystrokeMovesOneBlockAtMost) {
  BlockText blocks;
  blocks.Append(std::string(20 * kBlock, 'x'));
  blocks.Replace(0, 0, "y");
  std::string_view first = blocks.View(0, SIZE_MAX);
  EXPECT_LE(first.size(), 2 * kBlock);
  EXPECT_EQ(first.substr(0, 2), "yx");
  blocks.Clear();
  EXPECT_TRUE(blocks.empty());
  EXPECT_EQ(blocks.View(0, 10), "");
}

}  // namespace
}  // namespace toolkit

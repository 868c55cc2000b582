// The lines of a text in shared blocks against text::LinesOf on the same
// text joined: random bytes rich in what decides a line end (CR, LF, lead
// bytes before them) cut into blocks of random small sizes, so that blocks
// end inside characters and between the CR and LF of line ends.
#include "toolkit/shared_text.h"

#include <gtest/gtest.h>

#include <random>

namespace toolkit {
namespace {

std::vector<std::string> LinesThroughBlocks(const SharedText& text) {
  std::vector<std::string> lines;
  for (std::string_view line : LinesOf(text)) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> LinesJoined(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : text::LinesOf(text)) lines.emplace_back(line);
  return lines;
}

SharedText InBlocks(std::string_view text, std::mt19937_64& random, size_t max_block) {
  std::vector<SharedText::Block> blocks;
  for (size_t at = 0; at < text.size();) {
    const size_t size = std::min(text.size() - at, 1 + size_t(random() % max_block));
    blocks.push_back(SharedText::Own(std::string(text.substr(at, size))));
    at += size;
  }
  return SharedText(std::move(blocks));
}

TEST(SharedLines, SameLinesAsTheJoinedTextWhereverTheBlocksAreCut) {
  static const char kAlphabet[] = "\r\n\r\n\x81\xD6" "a-";
  std::mt19937_64 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 40, 'x');
    for (char& c : text) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    const SharedText shared = InBlocks(text, random, 1 + round % 6);
    ASSERT_EQ(shared.ToText(), text);
    ASSERT_EQ(LinesThroughBlocks(shared), LinesJoined(text)) << "round " << round;
  }
}

TEST(SharedLines, EdgesOfTheText) {
  struct Case {
    std::vector<std::string> blocks;
    std::vector<std::string> lines;
  } cases[] = {
      {{}, {}},
      {{"\r\n"}, {""}},
      {{"\r", "\n"}, {""}},
      {{"a\r", "\nb"}, {"a", "b"}},
      {{"a\r", "\n\r", "\n"}, {"a", ""}},
      {{"\xD6\r", "\nb"}, {"\xD6\r\nb"}},      // the CR is a second byte
      {{"\xD6", "\r\nb"}, {"\xD6\r\nb"}},      // the block starts with a second byte
      {{"\xD6\xD0", "\r\nb"}, {"\xD6\xD0", "b"}},
      {{"ab", "cd", "ef"}, {"abcdef"}},
      {{"a\r\n", "b"}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    std::vector<SharedText::Block> blocks;
    for (const std::string& block : c.blocks) blocks.push_back(SharedText::Own(block));
    EXPECT_EQ(LinesThroughBlocks(SharedText(std::move(blocks))), c.lines);
  }
  EXPECT_EQ(LinesThroughBlocks(SharedText(std::string("x\r\ny"))), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace toolkit

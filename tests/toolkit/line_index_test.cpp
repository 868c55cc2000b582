#include "toolkit/line_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace toolkit {
namespace {

// The index a text gives when learnt in one piece, line by line. Only edits
// may leave the longest line's length above the true one.
void ExpectIndexes(const LineIndex& index, const std::string& text, bool only_appended = false) {
  ASSERT_EQ(index.Length(), text.size());
  size_t line = 0, start = 0, longest = 0;
  for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1, ++line) {
    ASSERT_LT(line, index.LineCount());
    EXPECT_EQ(index.Start(line), start);
    EXPECT_EQ(index.End(line), lf - 1);
    EXPECT_EQ(index.LineOf(lf - 1), line);
    longest = std::max(longest, lf - 1 - start);
  }
  ASSERT_EQ(index.LineCount(), line + 1);
  EXPECT_EQ(index.Start(line), start);
  EXPECT_EQ(index.End(line), text.size());
  EXPECT_EQ(index.LineOf(text.size()), line);
  EXPECT_GE(index.LongestLine(), std::max(longest, text.size() - start));
  if (only_appended) {
    EXPECT_EQ(index.LongestLine(), std::max(longest, text.size() - start));
  }
}

std::string RandomLines(std::mt19937& random, size_t pieces) {
  std::string text;
  for (size_t i = 0; i < pieces; ++i) text += random() % 3 == 0 ? std::string("\r\n") : std::string(random() % 9, 'x');
  return text;
}

TEST(LineIndex, AppendsInPiecesCutAnywhere) {
  std::mt19937 random(7);
  const std::string text = RandomLines(random, 4000);
  LineIndex index;
  for (size_t at = 0; at < text.size();) {
    size_t piece = std::min(text.size() - at, size_t(random() % 40));
    index.Append(std::string_view(text).substr(at, piece));
    at += piece;
  }
  ExpectIndexes(index, text, true);
}

// Replacements anywhere, of any length, by pieces with and without line ends,
// against the index of the text rebuilt from scratch; and truncations.
TEST(LineIndex, FollowsEditsAsIfLearntAgain) {
  std::mt19937 random(11);
  std::string text = RandomLines(random, 300);
  LineIndex index;
  index.Append(text);
  for (int round = 0; round < 2000; ++round) {
    // Cut points on line starts or inside lines, never between CR and LF.
    auto cut = [&] {
      size_t at = random() % (text.size() + 1);
      return at > 0 && at < text.size() && text[at - 1] == '\r' ? at + 1 : at;
    };
    size_t from = cut(), to = cut();
    if (from > to) std::swap(from, to);
    if (round % 50 == 49) {
      index.Truncate(from);
      text.resize(from);
    } else {
      const std::string bytes = RandomLines(random, random() % 6);
      index.Replace(from, to, bytes);
      text.replace(from, to - from, bytes);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectIndexes(index, text)) << "round " << round;
    if (text.size() < 100) {
      text += RandomLines(random, 100);
      index.Clear();
      index.Append(text);
    }
  }
}

}  // namespace
}  // namespace toolkit

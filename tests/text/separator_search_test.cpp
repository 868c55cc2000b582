// The separator search against the rule it implements, written out plainly:
// from the start, compare at every character start and otherwise step over
// one character (two bytes when the byte is 0x80 or above). Random code page
// 936 text is built so that the separators' bytes often stand as second
// bytes of double-byte characters, next to real matches, lone lead bytes and
// line ends, at every distance from the 16-byte blocks the search reads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/byte_mask.h"
#include "text/text.h"

namespace text {
namespace {

using Strings = std::vector<std::string>;

size_t PlainFind(std::string_view text, std::string_view search, size_t i) {
  while (i + search.size() <= text.size()) {
    if (text.substr(i, search.size()) == search) return i;
    i += IsLeadByte(text[i]) ? 2 : 1;
  }
  return std::string_view::npos;
}

Strings PlainSplit(std::string_view text, std::string_view separator) {
  if (text.empty()) return {};
  if (separator.empty()) return {std::string(text)};
  Strings pieces;
  size_t start = 0, match;
  while ((match = PlainFind(text, separator, start)) != std::string_view::npos) {
    pieces.emplace_back(text.substr(start, match - start));
    start = match + separator.size();
  }
  if (start < text.size()) pieces.emplace_back(text.substr(start));
  return pieces;
}

class RandomText {
 public:
  RandomText(uint64_t seed, std::string separator) : random_(seed), separator_(std::move(separator)) {}

  std::string Make() {
    std::string text;
    size_t length = Below(200);
    while (text.size() < length) {
      switch (Below(8)) {
        case 0: text += separator_; break;
        case 1: text += "\r\n"; break;
        case 2:  // a character whose second byte is one of the separator's bytes
          text += Lead();
          text += separator_[Below(separator_.size())];
          break;
        case 3: text += Lead(); text += char(1 + Below(255)); break;  // any second byte
        case 4: text += separator_[Below(separator_.size())]; break;    // a byte of it alone
        default: text += char(' ' + Below(95)); break;
      }
    }
    if (Below(8) == 0) text += Lead();  // a lone lead byte at the end
    return text;
  }
  size_t Below(size_t n) { return size_t(random_() % n); }

 private:
  char Lead() { return char(0x81 + Below(0x7E)); }
  std::mt19937_64 random_;
  std::string separator_;
};

TEST(SeparatorSearch, AgreesWithThePlainRuleOnRandomText) {
  // Bytes that occur as second bytes: '|', '@', 'A', lead-range bytes; ASCII
  // below 0x40 ('-', CR, LF) only in the random second bytes.
  const std::string separators[] = {"|",    "@|",       "----", "\r\n",     "A",    "\xB1|",
                                    "|\xB1", "\xB1\xB1", "\xFF", "\xD6\xD0----", "||||A", "@@@@", "---"};
  for (size_t s = 0; s < std::size(separators); ++s) {
    const std::string& separator = separators[s];
    RandomText random(s + 1, separator);
    for (int round = 0; round < 3000; ++round) {
      const std::string text = random.Make();
      const Strings expected = PlainSplit(text, separator);
      Strings pieces;
      for (auto piece : Split(text, separator)) pieces.emplace_back(piece);
      ASSERT_EQ(pieces, expected) << "separator " << s << " text " << text;

      Strings lazily;
      for (auto piece : PieceRange(text, separator)) lazily.emplace_back(piece);
      ASSERT_EQ(lazily, expected) << "one at a time: separator " << s << " text " << text;

      std::string_view first[4];
      const size_t limit = 1 + random.Below(4);
      const size_t count = SplitInto(text, separator, std::span(first, limit));
      ASSERT_EQ(count, std::min(limit, expected.size())) << "separator " << s << " text " << text;
      for (size_t k = 0; k < count; ++k) ASSERT_EQ(first[k], expected[k]);

      const size_t start = random.Below(text.size() + 2);
      const size_t plain = start == 0 ? PlainFind(text, separator, 0) : PlainFind(text, separator, start - 1);
      const int position = plain == std::string_view::npos ? -1 : int(plain + 1);
      ASSERT_EQ(Find(text, separator, int(start)), start > text.size() ? -1 : position)
          << "separator " << s << " from " << start << " text " << text;
    }
  }
}

// The count keeps 16 one-byte counters, emptied every 255 blocks: texts of
// every length around those limits, with the byte everywhere or nowhere.
TEST(ByteMask, CountsTheByteAcrossTheCountersLimits) {
  std::mt19937_64 random(5);
  for (size_t size : {size_t(0), size_t(15), size_t(16), size_t(17), size_t(255 * 16 - 1), size_t(255 * 16),
                      size_t(255 * 16 + 1), size_t(256 * 16 + 7), size_t(3 * 255 * 16 + 9)}) {
    for (char fill : {'\n', 'a', '?'}) {
      std::string text(size, fill);
      for (char& c : text) {
        if (fill == '?') c = "\n\ra\xD6"[random() % 4];
      }
      EXPECT_EQ(ByteMask('\n').CountIn(text), size_t(std::count(text.begin(), text.end(), '\n'))) << size;
    }
  }
}

}  // namespace
}  // namespace text

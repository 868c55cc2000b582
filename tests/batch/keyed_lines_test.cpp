#include "batch/keyed_lines.h"

#include <gtest/gtest.h>

#include <random>

#include "hashtable/text_hash_table.h"
#include "platform/code_page.h"

namespace batch {
namespace {

// The window's table of the lines of `text`: every line under its key, the
// later line over the earlier.
hashtable::TextHashTable WindowTable(const std::string& text, const std::string& separator) {
  hashtable::TextHashTable table;
  table.Create(hashtable::ItemKind::kText, hashtable::ItemKind::kText);
  for (std::string_view line : text::LinesOf(text)) table.Set(jobs::KeyOfText2Line(line, separator), line);
  return table;
}

// Lines whose keys repeat, with double-byte characters and lead bytes next to
// separators (a separator that starts on a second byte is none), empty lines,
// lines that start with the separator or lack it, CR LFs inside characters,
// and a last line that ends in a lead byte.
std::string Lines(size_t count, const std::string& separator, uint32_t seed) {
  const std::string pieces[] = {"", "a", "7", separator, separator.substr(0, 1), "\x80", "\xB0\xA1", "\x81\r\n"};
  std::mt19937 random(seed);
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    for (int n = int(random() % 6); n > 0; --n) text += pieces[random() % std::size(pieces)];
    text += "\r\n";
  }
  return text + "k" + separator + "\xB0";
}

TEST(KeyedLines, FindsWhatTheWindowsTableFinds) {
  const std::string separators[] = {"----", "--", "-", "|", "a7", platform::Utf8ToCp936("，")};
  for (const std::string& separator : separators) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const std::string text = Lines(3000, separator, seed);
      const hashtable::TextHashTable table = WindowTable(text, separator);
      // The same lines, given whole and given by their sizes.
      std::string joined;
      std::vector<uint64_t> sizes;
      for (std::string_view line : text::LinesOf(text)) {
        joined += line;
        sizes.push_back(line.size());
      }
      const KeyedLines whole(text, separator), by_size(joined, sizes, separator);
      // Every key of text 1 that the window looks up: the first fields of
      // lines like these.
      const std::string keys = Lines(3000, separator, seed + 100);
      std::vector<std::string_view> asked;
      for (std::string_view line : text::LinesOf(keys)) {
        const std::string_view key = jobs::KeyOfText1Line(line, separator);
        if (key.empty()) continue;
        ASSERT_EQ(whole.Find(key), table.ViewText(key)) << separator << " " << key;
        ASSERT_EQ(by_size.Find(key), table.ViewText(key)) << separator << " " << key;
        asked.push_back(key);
      }
      // Many keys at once, and runs shorter and longer than FindEach's ring.
      for (size_t count : {asked.size(), size_t(0), size_t(1), size_t(15), size_t(16), size_t(17)}) {
        std::vector<std::string_view> found;
        size_t given = 0;
        std::string key;  // each key given in the same place, as a temporary file gives them
        whole.FindEach(
            [&]() -> std::optional<std::string_view> {
              if (given == count) return std::nullopt;
              key = asked[given++];
              return key;
            },
            [&found](std::string_view line) { found.push_back(line); });
        ASSERT_EQ(found.size(), count);
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(found[i], table.ViewText(asked[i])) << separator << " " << i;
      }
    }
  }
}

TEST(KeyedLines, EmptyTextsAndSeparators) {
  EXPECT_EQ(KeyedLines("", "----").Find("a"), "");
  EXPECT_EQ(KeyedLines("a----1\r\na\r\n", "").Find("a"), "");  // no separator: every key is empty
  EXPECT_EQ(KeyedLines("a----1\r\na----2", "----").Find("a"), "a----2");
  EXPECT_EQ(KeyedLines("a---1", "--").Find("a-"), "");  // its key is "a": the first "--" starts at the second byte
}

}  // namespace
}  // namespace batch

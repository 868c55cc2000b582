#include "batch/kept_text.h"

#include <gtest/gtest.h>

#include "text/text_encoding.h"
#include "platform/code_page.h"

namespace batch {
namespace {

using text::TextEncoding;

std::string Gbk(const char* utf8) { return platform::Utf8ToCp936(utf8); }

// The same characters in UTF-16 of `order`, with a byte-order mark.
std::string Utf16(std::string_view utf8, TextEncoding order) {
  std::string bytes = order == TextEncoding::Utf16Le ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t unit : platform::Utf8ToUtf16(utf8)) {
    const char low = char(unit & 0xFF), high = char(unit >> 8);
    bytes += order == TextEncoding::Utf16Le ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

// A file's characters through kept form and back, as the box holds them.
TEST(KeptText, GivesEveryCharacterBack) {
  struct Case {
    std::string file, characters;
    uint64_t replaced;
  } cases[] = {
      {"张三----😀笑脸----𠮷野家\r\n", "张三----😀笑脸----𠮷野家\r\n", 0},
      {"€😀€\n\r𠮷", "€😀€\r\n\r\n𠮷", 0},  // line ends as the box writes them
      {"\xEF\xBB\xBF" "a\xEF\xBB\xBF" "b", "a\xEF\xBB\xBF" "b", 0},  // the mark is dropped, a later U+FEFF kept
      {std::string("a😀\0b", 7), "a😀", 0},                         // the text ends at a zero
      {"a\xC3(b\xF0\x9F", "a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD", 3},  // bytes that start no character
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD", 0},                                // U+FFFD itself is a character
  };
  for (const Case& c : cases) {
    uint64_t replaced = 0;
    EXPECT_EQ(Utf8OfKeptText(KeptTextOfFile(c.file, TextEncoding::Utf8, &replaced)), c.characters) << c.file;
    EXPECT_EQ(replaced, c.replaced) << c.file;
  }
}

TEST(KeptText, Utf16FilesInEitherOrder) {
  for (TextEncoding order : {TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
    uint64_t replaced = 0;
    EXPECT_EQ(Utf8OfKeptText(KeptTextOfFile(Utf16("甲----😀\n乙", order), order, &replaced)), "甲----😀\r\n乙");
    EXPECT_EQ(replaced, 0u);
    // A high surrogate alone, then a lone last byte.
    std::string broken = Utf16("a", order) + (order == TextEncoding::Utf16Le ? "\x3D\xD8" : "\xD8\x3D") + "b";
    EXPECT_EQ(Utf8OfKeptText(KeptTextOfFile(broken, order, &replaced)), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(replaced, 2u);
    replaced = 0;
    EXPECT_EQ(Utf8OfKeptText(KeptTextOfFile(Utf16("x", order) + std::string(2, '\0') + "yy", order, &replaced)), "x");
  }
}

// Held characters keep the window's bytes; the others stand as UTF-8 bytes
// each followed by FF, which the jobs take for double-byte characters.
TEST(KeptText, TheFormItself) {
  uint64_t replaced = 0;
  EXPECT_EQ(KeptTextOfFile("中a€", TextEncoding::Utf8, &replaced), Gbk("中a€"));
  EXPECT_EQ(KeptTextOfFile("😀-", TextEncoding::Utf8, &replaced), "\xF0\xFF\x9F\xFF\x98\xFF\x80\xFF-");
  // å is not in the code page.
  EXPECT_EQ(KeptTextOfFile("\xC3\xA5", TextEncoding::Utf8, &replaced), "\xC3\xFF\xA5\xFF");
  // After "€", one byte that the jobs take for a lead byte, an FF ends the
  // character first (the window has '?' there), and is no character itself.
  const std::string after_euro = KeptTextOfFile("€å\r\n€中å", TextEncoding::Utf8, &replaced);
  EXPECT_EQ(after_euro, "\x80\xFF\xC3\xFF\xA5\xFF\r\n\x80" + Gbk("中") + "\xFF\xC3\xFF\xA5\xFF");
  EXPECT_EQ(Utf8OfKeptText(after_euro), "€å\r\n€中å");
  EXPECT_EQ(KeptTextOfFile("€€å", TextEncoding::Utf8, &replaced), "\x80\x80\xC3\xFF\xA5\xFF");
  // An FF that begins no whole form is the code page's to convert.
  EXPECT_EQ(Utf8OfKeptText("a\xC3\xFF"), platform::Cp936ToUtf8ByTable("a\xC3\xFF"));
  EXPECT_EQ(Utf8OfKeptText(Gbk("中") + "\xF0\xFF\x9F\xFF\x98\xFF\x80\xFF"), "中😀");
}

}  // namespace
}  // namespace batch

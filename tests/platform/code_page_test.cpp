#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(CodePage, ConvertsChineseBothWays) {
  EXPECT_EQ(Utf8ToCp936("中文"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(Cp936ToUtf8("\xD6\xD0\xCE\xC4"), "中文");
  EXPECT_EQ(Cp936ToUtf16("a\xD6\xD0"), u"a中");
  EXPECT_EQ(Utf16ToCp936(u"€é"), "\x80\xA8\xA6");
}

TEST(CodePage, CharactersOutsideCp936BecomeTheDefaultCharacter) {
  EXPECT_EQ(Utf16ToCp936(u"a\u00C5b\uAC00c"), "a?b?c");
  EXPECT_EQ(Utf8ToCp936("x\xF0\x9F\x98\x80y"), "x?y");  // one '?' for a surrogate pair
  EXPECT_EQ(Utf16ToCp936(std::u16string(u"a") + char16_t(0xD800)), "a?");  // lone high surrogate at the end
}

TEST(CodePage, UndecodableInputBecomesReplacementCharacters) {
  EXPECT_EQ(Cp936ToUtf16("\xFF" "a"), u"\uFFFD" "a");
  EXPECT_EQ(Cp936ToUtf16("a\xD6"), u"a\uFFFD");  // lone lead byte at the end
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
}

TEST(CodePage, ZeroBytesPassThrough) {
  EXPECT_EQ(Cp936ToUtf16(std::string_view("a\0\xD6\xD0", 4)), std::u16string(u"a\0中", 3));
}

// The direct UTF-8 to code page 936 path must say what the two converters
// say, for well-formed text and for any bytes at all.
TEST(CodePage, DirectUtf8ToCp936MatchesTheConverters) {
  std::mt19937 random(936);
  auto utf8_of = [](char32_t c) {
    std::string out;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      out += {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
    } else {
      out += {char(0xF0 | c >> 18), char(0x80 | (c >> 12 & 0x3F)), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    return out;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int pieces = random() % 40;
    for (int i = 0; i < pieces; ++i) {
      switch (random() % 5) {
        case 0: text += char(random() % 0x80); break;
        case 1: text += char(random() % 256); break;                               // any byte
        case 2: text += utf8_of(0x4E00 + random() % 0x5200); break;                 // CJK
        case 3: text += utf8_of(random() % 0xD800); break;                          // any of the plane
        default: text += utf8_of(0x10000 + random() % 0x100000); break;            // beyond it
      }
    }
    std::string hex;
    for (unsigned char c : text) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15], hex += ' ';
    ASSERT_EQ(Utf8ToCp936(text), Utf16ToCp936(Utf8ToUtf16(text))) << "input " << hex;
  }
  for (const char* odd : {"\xE4\xB8", "\xE4\x41", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "\xEF\xBB\xBF" "a"}) {
    EXPECT_EQ(Utf8ToCp936(odd), Utf16ToCp936(Utf8ToUtf16(odd))) << odd;
  }
}

// The table path from UTF-16 must say what the converter says, ASCII runs
// of every length, lone and reversed surrogates, byte-order marks and
// characters beyond the plane included.
TEST(CodePage, Utf16ByTableMatchesTheConverter) {
  std::mt19937 random(1936);
  for (int round = 0; round < 2000; ++round) {
    std::u16string text;
    int units = random() % 40;
    for (int i = 0; i < units; ++i) {
      switch (random() % 7) {
        case 0: text += char16_t(random() % 0x80); break;
        case 6: text.append(8 + random() % 24, char16_t(random() % 0x80)); break;  // an ASCII run
        case 1: text += char16_t(0x4E00 + random() % 0x5200); break;      // CJK
        case 2: text += char16_t(random() % 0x10000); break;              // any unit, lone surrogates too
        case 3: text += {char16_t(0xD800 + random() % 0x400), char16_t(0xDC00 + random() % 0x400)}; break;
        case 4: text += u'\uFEFF'; break;
        default: text += char16_t(0xE000 + random() % 0x2000); break;     // private use and beyond
      }
    }
    ASSERT_EQ(Utf16ToCp936ByTable(text), Utf16ToCp936(text)) << "round " << round;
  }
}

// The table is filled a page at a time as texts need it: every character of
// the plane must come out as the converter makes it, whichever page it is on.
TEST(CodePage, EveryCharacterOfThePlaneByTableMatchesTheConverter) {
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    const std::u16string one(1, char16_t(unit));
    ASSERT_EQ(Utf16ToCp936ByTable(one), Utf16ToCp936(one)) << "U+" << std::hex << unit;
  }
}

// Threads that meet the same pages unfilled at the same time all get the
// converter's bytes (the thread sanitizer run watches the filling).
TEST(CodePage, ThreadsFillingTheTableAtOnceGetTheSameBytes) {
  std::u16string text;
  for (uint32_t unit = 0x3000; unit < 0xA000; unit += 97) text += char16_t(unit);
  const std::string expected = Utf16ToCp936(text);
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::string& result : results) threads.emplace_back([&] { result = Utf16ToCp936ByTable(text); });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, expected);
}

// The table path to UTF-16 must say what the converter says for any bytes:
// pairs valid or not, 0x80 and 0xFF, zero bytes, a lead byte at the end.
TEST(CodePage, Cp936ToUtf16ByTableMatchesTheConverter) {
  std::mt19937 random(2936);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int bytes = random() % 40;
    for (int i = 0; i < bytes; ++i) {
      switch (random() % 4) {
        case 0: text += char(random() % 0x80); break;
        case 1: text += {char(0x81 + random() % 0x7E), char(0x40 + random() % 0xBF)}; break;  // mostly valid
        default: text += char(random() % 256); break;
      }
    }
    std::u16string units(text.size(), u'\0');
    units.resize(Cp936ToUtf16ByTable(text, units.data()));
    ASSERT_EQ(units, Cp936ToUtf16(text)) << "round " << round;
  }
}

// The table path to UTF-8 must say what the converters say: for every pair
// of a byte from 0x80 up and any byte after it, for such a byte at the end,
// and for random texts of any bytes.
TEST(CodePage, Cp936ToUtf8ByTableMatchesTheConverters) {
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    for (unsigned second = 0; second < 0x100; ++second) {
      const std::string text = {'a', char(lead), char(second), 'b'};
      ASSERT_EQ(Cp936ToUtf8ByTable(text), Cp936ToUtf8(text)) << std::hex << lead << ' ' << second;
    }
    const std::string last = {'a', char(lead)};
    ASSERT_EQ(Cp936ToUtf8ByTable(last), Cp936ToUtf8(last)) << std::hex << lead;
  }
  std::mt19937 random(3936);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const size_t bytes = random() % (round % 10 == 0 ? 20000 : 40);  // beyond one piece of its output
    while (text.size() < bytes) {
      switch (random() % 5) {
        case 0: text += char(random() % 0x80); break;
        case 1: text += {char(0x81 + random() % 0x7E), char(0x40 + random() % 0xBF)}; break;
        case 2: text.append(random() % 40, char(random() % 0x80)); break;  // ASCII runs of any length
        default: text += char(random() % 256); break;
      }
    }
    ASSERT_EQ(Cp936ToUtf8ByTable(text), Cp936ToUtf8(text)) << "round " << round;
  }
}

}  // namespace
}  // namespace platform

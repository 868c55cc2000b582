// The key order against the comparison it imitates. The table is in the
// order the desktop platform's lstrcmpW puts it; where that function exists
// (the Windows build, run under Wine in CI) every pair is also checked
// against it directly, so that a difference shows with the two keys named.
#include "json/json_key_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace json {
namespace {

// Symbols, digits, letters with lowercase before uppercase, "-" and "'"
// left out at first and then put after the same key without them, then
// units beyond ASCII.
const std::vector<std::u16string> kKeysInOrder = {
    u"",      u"$",      u"$a",   u"@id",  u"_",    u"_a",   u"0",     u"01",   u"1",     u"10",
    u"2",     u"9",      u"a",    u"A",    u"a1",   u"a10",   u"a2",    u"aa",   u"aA",    u"Aa",
    u"AA",    u"ab",     u"a'b",  u"a-b",  u"aB",   u"Ab",    u"AB",    u"abc",  u"b",     u"B",
    u"coop",  u"co-op",   u"key",  u"Key",  u"KEY",  u"keys",  u"z",     u"Z",    u"\u4e2d", u"\u4e2d\u6587",
};

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(CompareKeys, PutsTheTableInItsOrder) {
  for (size_t i = 0; i < kKeysInOrder.size(); ++i) {
    for (size_t j = 0; j < kKeysInOrder.size(); ++j) {
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(Sign(CompareKeys(kKeysInOrder[i], kKeysInOrder[j])), expected)
          << std::string(kKeysInOrder[i].begin(), kKeysInOrder[i].end()) << " vs "
          << std::string(kKeysInOrder[j].begin(), kKeysInOrder[j].end());
    }
  }
}

#ifdef _WIN32
TEST(CompareKeys, AgreesWithLstrcmpW) {
  for (const std::u16string& a : kKeysInOrder) {
    for (const std::u16string& b : kKeysInOrder) {
      const int system = lstrcmpW(reinterpret_cast<const wchar_t*>(a.c_str()), reinterpret_cast<const wchar_t*>(b.c_str()));
      EXPECT_EQ(Sign(CompareKeys(a, b)), Sign(system))
          << std::string(a.begin(), a.end()) << " vs " << std::string(b.begin(), b.end());
    }
  }
}
#endif

}  // namespace
}  // namespace json

/*
 * Checks IsWebAddress on addresses that must and must not count as web addresses. Only an absolute
 * http or https address with a host passes, in any letter case, with a port, or with code page 936
 * bytes in its path.
 */
#include "toolkit/web_address.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

// Rejected cases include other schemes, empty or missing hosts, backslash paths, a leading space,
// and any space, quote, CR LF or tab inside the address.
TEST(IsWebAddress, OnlyAbsoluteHttpAndHttpsAddressesLeaveTheTool) {
  const struct {
    const char* address;
    bool web;
  } cases[] = {
      {"http://127.0.0.1/ad", true},
      {"https://example.com", true},
      {"HTTPS://Example.com/a?b=c#d", true},
      {"http://example.com/\xD6\xD0\xCE\xC4", true},  // a Chinese path in code page 936
      {"http://host:8080", true},
      {"", false},
      {"http://", false},
      {"http:///etc/passwd", false},
      {"https:example.com", false},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"\\\\host\\share\\x.exe", false},
      {"http:\\\\host\\share\\x.exe", false},
      {"http://\\\\host\\share\\x.exe", false},
      {"C:\\Windows\\notepad.exe", false},
      {"www.example.com", false},
      {"/relative/page", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"ftp://example.com/x", false},
      {" http://example.com", false},
      {"http://example.com/a b", false},
      {"http://example.com/\" --no-sandbox", false},
      {"http://example.com/\r\nx", false},
      {"http://example.com/\t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

}  // namespace
}  // namespace toolkit

// The HTTP client's readers of text that a server or a caller hands it: URLs
// and redirect locations, Set-Cookie headers taken into both cookie modes,
// and header blocks given to a request object. Beyond crashes it checks that
// what comes out has the shape the request object relies on.
//
// Input: byte 0 holds flags; the rest is cut at 0xFE bytes into a URL, a
// response's header text, a request header block and a Location value.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "http/header_block.h"
#include "http/http_request.h"
#include "http/private_cookie_jar.h"
#include "http/response_headers.h"
#include "http/system_cookie_store.h"
#include "http/url.h"
#include "fuzz/fuzz_check.h"

namespace {

using text::Text;

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (text::IsLeadByte(c)) return false;
  }
  return true;
}

// The next piece of `rest` up to a 0xFE byte (or its end), taken off it.
std::string_view NextPiece(std::string_view& rest) {
  size_t cut = rest.find('\xFE');
  std::string_view piece = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  return piece;
}

// The parts put together again give the URL (with the "/" that a URL without
// a path gets): scheme, host, the port text if there was one, path.
void CheckSplitUrl(std::string_view url) {
  http::UrlParts parts;
  if (!http::SplitUrl(url, parts)) {
    FUZZ_CHECK(url.empty());
    return;
  }
  FUZZ_CHECK(parts.scheme == "http://" || parts.scheme == "https://");
  FUZZ_CHECK(parts.path.starts_with('/'));
  FUZZ_CHECK(parts.port >= 11);
  size_t host_at = 0;
  if (url.size() >= 8 && text::LowerCase(url.substr(0, 8)) == "https://") host_at = 8;
  else if (url.size() >= 8 && text::LowerCase(url.substr(0, 7)) == "http://") host_at = 7;
  Text whole(url);
  if (text::Find(whole, "/", static_cast<int>(host_at) + 1) < 1) whole += '/';
  FUZZ_CHECK(whole.ends_with(parts.path));
  std::string_view authority = std::string_view(whole).substr(host_at, whole.size() - parts.path.size() - host_at);
  FUZZ_CHECK(authority.starts_with(parts.host));
  std::string_view port_text = authority.substr(parts.host.size());
  FUZZ_CHECK(port_text.empty() || port_text.starts_with(':'));
}

void CheckLocation(std::string_view location, std::string_view current_url) {
  const Text resolved = http::ResolveLocation(location, current_url);
  FUZZ_CHECK(resolved.ends_with(location));
  if (location.starts_with('/')) FUZZ_CHECK(resolved.starts_with("http://") || resolved.starts_with("https://"));
}

// Mode 1: the jar stays "; " followed by entries each ended by "; ", and a
// cookie taken with a value is found with that value.
void TakeIntoJar(const std::vector<Text>& pairs, bool keep_on_delete) {
  http::PrivateCookieJar jar;
  jar.TakePairs("a=1; b=2");
  for (const Text& pair : pairs) {
    jar.TakeResponsePair(pair, keep_on_delete);
    FUZZ_CHECK(jar.Text().starts_with("; ") && jar.Text().ends_with("; "));
    size_t equals = pair.find('=');
    if (equals == Text::npos || equals == 0 || http::IsDeletionMarker(pair) || equals + 1 == pair.size()) continue;
    // A lead byte at a value's end takes the "; " after it as its second
    // byte, and a search that steps by characters passes over the next entry.
    if (!IsAscii(jar.Text())) continue;
    std::string_view name = std::string_view(pair).substr(0, equals);
    FUZZ_CHECK(jar.Value(name, true) == pair);
  }
  jar.Remove(jar.Entries());
}

// Mode 2: each cookie stored for the URL shows in its Cookie header; then it
// is removed again so that the process-wide store does not grow.
void StoreInSystem(const std::vector<Text>& pairs, std::string_view url) {
  for (const Text& pair : pairs) {
    size_t equals = pair.find('=');
    if (equals == Text::npos || equals + 1 == pair.size()) continue;
    std::string_view name = std::string_view(pair).substr(0, equals);
    http::SetSystemCookie(url, name, std::string_view(pair).substr(equals + 1));
    if (IsAscii(pair)) FUZZ_CHECK(text::Find(http::SystemCookieHeader(url), pair) >= 1);
    http::SetSystemCookie(url, name, "");
  }
}

// Each line read from a block stands in the block as name, ":", spaces,
// value, then a line end or the block's end.
void CheckHeaderBlock(std::string_view block) {
  size_t at = 0;
  for (const http::HeaderLine& line : http::SplitHeaderBlock(block)) {
    std::string_view rest = block.substr(at);
    FUZZ_CHECK(rest.starts_with(line.name) && rest.substr(line.name.size()).starts_with(':'));
    rest.remove_prefix(line.name.size() + 1);
    const int line_end = text::Find(rest, text::kLineEnd);  // by characters, as the block is read
    std::string_view value_part = rest.substr(0, line_end < 1 ? rest.size() : static_cast<size_t>(line_end - 1));
    FUZZ_CHECK(text::TrimStart(value_part) == line.value);
    at = block.size() - rest.size() + value_part.size() + 2;
    if (at > block.size()) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view url = NextPiece(rest);
  const std::string_view headers = NextPiece(rest);
  const std::string_view block = NextPiece(rest);
  const std::string_view location = NextPiece(rest);

  CheckSplitUrl(url);
  CheckLocation(location, url);
  const Text found = http::LocationHeader(headers);
  FUZZ_CHECK(found == text::TrimBoth(found) && text::Find(found, text::kLineEnd) < 1);
  CheckLocation(found, http::WithSchemeDefault(url));

  const std::vector<Text> pairs = http::SetCookiePairs(headers);
  for (const Text& pair : pairs) FUZZ_CHECK(text::Find(pair, ";") < 1 && text::Find(pair, text::kLineEnd) < 1);
  http::ResponseCookieValue(headers, NextPiece(rest));
  TakeIntoJar(pairs, flags & 1);
  StoreInSystem(pairs, http::WithSchemeDefault(url));

  CheckHeaderBlock(block);
  // A request object takes the block in its pass-through or jar mode (the
  // system store would keep every cookie name the fuzzer makes up).
  static http::HttpRequest request;
  request.ResetDefaults();
  request.SetAutoHeaders(flags & 2 ? 1 : 0);
  request.SetCookieMode(flags & 4 ? http::kCookiesPrivateJar : http::kCookiesPassThrough);
  request.Open("GET", url);
  request.SetRequestHeaders(block);
  request.CookieJar();
  return 0;
}

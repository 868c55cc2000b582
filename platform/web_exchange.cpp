/*
 * Helpers for every exchange: ASCII case folding, the size-limit message and a scan of CR LF
 * header lines for one name.
 */
#include "platform/web_exchange.h"

// What the exchanges of every system share: the bounds' messages and the
// reading of header lines.
namespace platform {
namespace {

// Strips spaces and tabs at the front, and also CR and LF at the back.
std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

// Only A to Z change and no locale is consulted, so bytes above 127 stay as they are.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string BodyTooLargeMessage(std::int64_t max_body_bytes) {
  return "The response is larger than the limit of " + std::to_string(max_body_bytes) + " bytes";
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Lines without a colon, such as the closing empty line, are skipped, and text after the last CR
// LF is never examined. For example, "Content-Length: 42" followed by CR LF, with the name
// "content-length", gives "42".
std::optional<std::string_view> FindHeader(std::string_view header_lines, std::string_view name) {
  while (!header_lines.empty()) {
    size_t end = header_lines.find("\r\n");
    if (end == std::string_view::npos) break;
    std::string_view line = header_lines.substr(0, end);
    header_lines.remove_prefix(end + 2);
    size_t colon = line.find(':');
    if (colon != std::string_view::npos && EqualsIgnoringCase(TrimSpaces(line.substr(0, colon)), name)) {
      return TrimSpaces(line.substr(colon + 1));
    }
  }
  return std::nullopt;
}

}  // namespace platform

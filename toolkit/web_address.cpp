/*
 * Tells whether a text is an http or https address: the scheme is matched without regard to case,
 * the host must be non-empty, and no byte of the whole address may split a command line.
 */
#include "toolkit/web_address.h"

#include <algorithm>

namespace toolkit {

namespace {

bool StartsWithCaseless(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
           // Only the text's byte is lowered, so the prefix must be given in lower case.
           return p == (t >= 'A' && t <= 'Z' ? static_cast<char>(t - 'A' + 'a') : t);
         });
}

bool SplitsACommandLine(unsigned char c) { return c <= ' ' || c == 0x7F || c == '"'; }

}  // namespace

bool IsWebAddress(std::string_view address) {
  std::string_view rest;
  if (StartsWithCaseless(address, "http://")) {
    rest = address.substr(7);
  } else if (StartsWithCaseless(address, "https://")) {
    rest = address.substr(8);
  } else {
    return false;
  }
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#\\"));
  // The check covers the scheme and path too, not just the host.
  return !host.empty() && std::none_of(address.begin(), address.end(), [](char c) {
    return SplitsACommandLine(static_cast<unsigned char>(c));
  });
}

}  // namespace toolkit

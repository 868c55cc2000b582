// One HTTP/1.1 exchange on the wire, the part of WebRequest
// (http/web_request.h) that each operating system does with its own HTTP
// stack (libcurl, WinHTTP).
// WebRequest keeps the object's state, validates what callers give it and
// converts texts; RunWebExchange only moves bytes.
//
// Contract: RunWebExchange blocks the calling thread until the exchange has
// ended, failed or been cancelled, and fills `response`: on success the status
// and the final response's status text, header lines (each ended by CR LF,
// then an empty line) and body; on failure only `error`, a description. It
// polls `cancel`, which another thread may set, and then fails with
// "The operation was canceled"; a body past request.max_body_bytes fails with
// BodyTooLargeMessage. Any thread; several exchanges may run at once
// on different threads. CheckWebUrl gives "" for an absolute http or https
// URL and a description otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Bits of ssl_ignore_flags (WebRequest's option 4): certificate faults to ignore. An untrusted authority, a
// wrong usage or an invalid date turn off the check of the certificate chain
// (the date is checked with the chain); an invalid common name turns off the
// check of the host name.
inline constexpr std::int32_t kIgnoreUnknownAuthority = 0x0100;
inline constexpr std::int32_t kIgnoreWrongUsage = 0x0200;
inline constexpr std::int32_t kIgnoreInvalidCommonName = 0x1000;
inline constexpr std::int32_t kIgnoreInvalidDate = 0x2000;
inline constexpr std::int32_t kIgnoreAllCertificateErrors = 0x3300;

// Settings of proxy_setting (WebRequest::SetProxy).
inline constexpr int kProxyDefault = 0;  // whatever the environment configures
inline constexpr int kProxyDirect = 1;   // no proxy
inline constexpr int kProxyNamed = 2;    // the server given, except for the bypass list

struct WebExchangeRequest {
  std::string method;    // as the caller wrote it
  std::string wire_url;  // UTF-8, percent-encoded
  std::vector<std::pair<std::string, std::string>> headers;  // in order; values UTF-8
  std::vector<std::uint8_t> body;
  bool has_body = false;
  bool cancellable = false;  // another thread may set `cancel`
  std::string user_agent;    // UTF-8; "" sends none
  std::int32_t ssl_ignore_flags = 0;
  bool follow_redirects = true;
  std::int32_t max_redirects = 10;
  int resolve_ms = 0, connect_ms = 60000, send_ms = 30000, receive_ms = 30000;
  // A bound on what the peer can make us hold; 0 means none. A body
  // announced or grown past it fails.
  std::int64_t max_body_bytes = 0;
  // Where the final response's body goes, piece by piece as it comes,
  // instead of into response.body (a download into a file): each piece with
  // the length the server announced (0 when none). False from it fails the
  // exchange with kBodyNotTaken. The bound above holds all the same.
  std::function<bool(std::string_view piece, std::int64_t announced)> body_sink;
  int proxy_setting = 0;
  std::string proxy_server, proxy_bypass;  // UTF-8
  bool server_credentials = false, proxy_credentials = false;
  std::string server_user, server_password, proxy_user, proxy_password;  // UTF-8
  std::string client_certificate;
};

struct WebExchangeResponse {
  int status = 0;
  std::string status_text;   // UTF-8
  std::string header_lines;  // UTF-8
  std::vector<std::uint8_t> body;
  std::string error;  // "" after success
};

void RunWebExchange(const WebExchangeRequest& request, WebExchangeResponse& response,
                    const std::atomic<bool>& cancel);

std::string CheckWebUrl(const std::string& wire_url);

// The failures of the bounds on a response, the same over every HTTP stack:
// a body past its limit, and an exchange past its whole time (WebRequest's).
std::string BodyTooLargeMessage(std::int64_t max_body_bytes);
inline constexpr char kTotalTimeExceeded[] = "The operation timed out: the whole exchange took too long";
inline constexpr char kBodyNotTaken[] = "The body could not be stored";

// Shared by the exchanges and WebRequest: ASCII lower case, and ASCII
// case-insensitive equality of header names.
char AsciiLower(char c);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// The value of the first header called `name` (in any case) among header
// lines as WebExchangeResponse holds them, without the spaces around it;
// nothing when there is none. The view points into `header_lines`.
std::optional<std::string_view> FindHeader(std::string_view header_lines, std::string_view name);

}  // namespace platform

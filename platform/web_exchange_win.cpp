// The exchange over the WinHTTP C API, the only code of the tool that knows
// it. Each hop of an exchange has a session, a connection and a request
// handle of its own. The caller's headers are added in order before anything
// of WinHTTP's own; credentials go out at once as Basic headers, as they do
// over libcurl, rather than after a challenge. Texts cross WinHTTP as UTF-16:
// URLs and header values are UTF-8 here and converted at this edge; response
// headers arrive as WinHTTP widened their bytes and are narrowed back the
// same way.
//
// Redirects are followed here, not by WinHTTP, with libcurl's rules: the
// Location of a 301, 302, 303, 307 or 308 is resolved against the URL of the
// hop; a POST after a 301 or 302, and anything but HEAD after a 303, becomes
// a GET without a body; the caller's headers go to every hop, except
// Authorization and Cookie (and the server credentials), which go to the
// first scheme, host and port only.
#include <windows.h>
#include <shlwapi.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "platform/code_page.h"
#include "platform/web_exchange.h"
#include "platform/wide_text_win.h"

namespace platform {
namespace {

constexpr char kCanceled[] = "The operation was canceled";

// WinHTTP widens header bytes one to one (ISO 8859-1); this undoes it.
std::string Bytes(std::wstring_view widened) {
  std::string bytes;
  bytes.reserve(widened.size());
  for (wchar_t c : widened) bytes.push_back(static_cast<char>(c & 0xFF));
  return bytes;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    unsigned value = 0;
    for (size_t k = 0; k < 3; ++k) value = value << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(value >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::string DescribeError(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                          FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0,
                                      nullptr);
  std::string message = "WinHTTP error " + std::to_string(code);
  if (length > 0) {
    std::u16string units(text, text + length);
    std::string described = Utf16ToUtf8(units);
    while (!described.empty() && (described.back() == '\n' || described.back() == '\r' || described.back() == ' ')) {
      described.pop_back();
    }
    message += ": " + described;
  }
  LocalFree(text);
  return message;
}

struct InternetHandle {
  HINTERNET handle = nullptr;
  ~InternetHandle() {
    if (handle) WinHttpCloseHandle(handle);
  }
};

int Limit(int ms) { return ms <= 0 ? -1 : ms; }

struct UrlParts {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_HTTP;
  std::wstring host, path;  // the path with its query
  INTERNET_PORT port = 0;
};

std::optional<UrlParts> CrackUrl(const std::string& wire_url) {
  const std::wstring url = Wide(wire_url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(url.c_str(), DWORD(url.size()), 0, &parts)) return std::nullopt;
  return UrlParts{parts.nScheme, std::wstring(parts.lpszHostName, parts.dwHostNameLength),
                  std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength + parts.dwExtraInfoLength), parts.nPort};
}

bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// One request and its response; RunWebExchange strings hops together.
class WinHttpExchange {
 public:
  WinHttpExchange(const WebExchangeRequest& request, WebExchangeResponse& response, const std::atomic<bool>& cancel)
      : request_(request), response_(response), cancel_(cancel) {}

  void Run() {
    if (!request_.client_certificate.empty()) return Fail("Client certificates from PEM files are not supported on Windows");
    std::thread watcher;
    if (request_.cancellable) watcher = std::thread([this] { CloseWhenCanceled(); });
    const bool done = Exchange();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
    if (watcher.joinable()) watcher.join();
    if (!done) Fail(cancel_ ? kCanceled : error_);
  }

 private:
  void Fail(std::string why) {
    response_ = WebExchangeResponse();
    response_.error = std::move(why);
  }

  bool Failed(std::string why = {}) {
    error_ = why.empty() ? DescribeError(GetLastError()) : std::move(why);
    return false;
  }

  // Closing the request handle makes the call blocked on it return.
  void CloseWhenCanceled() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_ && !cancel_) changed_.wait_for(lock, std::chrono::milliseconds(20));
    if (!finished_ && request_handle_.handle) {
      WinHttpCloseHandle(request_handle_.handle);
      request_handle_.handle = nullptr;
    }
  }

  HINTERNET Request() {
    std::lock_guard<std::mutex> lock(mutex_);
    return request_handle_.handle;
  }

  bool Open() {
    const std::wstring agent = Wide(request_.user_agent);
    DWORD access = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    std::wstring proxy, bypass;
    if (request_.proxy_setting == kProxyDirect) access = WINHTTP_ACCESS_TYPE_NO_PROXY;
    if (request_.proxy_setting == kProxyNamed) {
      access = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
      proxy = Wide(request_.proxy_server);
      bypass = Wide(request_.proxy_bypass);
    }
    session_.handle = WinHttpOpen(agent.empty() ? nullptr : agent.c_str(), access,
                                  proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(),
                                  bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0);
    if (!session_.handle) return Failed();
    return true;
  }

  bool Connect(const UrlParts& url) {
    // The scheme's own port is left for WinHTTP to fill in, so that it is not
    // spelled out in the absolute URL a proxy is sent, as over libcurl.
    const bool secure = url.scheme == INTERNET_SCHEME_HTTPS;
    const INTERNET_PORT port = url.port == (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT)
                                   ? INTERNET_DEFAULT_PORT
                                   : url.port;
    connection_.handle = WinHttpConnect(session_.handle, url.host.c_str(), port, 0);
    if (!connection_.handle) return Failed();
    const std::wstring& path = url.path;
    const std::wstring verb = Wide(request_.method);
    const DWORD flags = secure ? WINHTTP_FLAG_SECURE : 0;
    // "Accept: */*" unless the caller gives an Accept header, as libcurl does.
    const wchar_t* any_type[] = {L"*/*", nullptr};
    HINTERNET handle = WinHttpOpenRequest(connection_.handle, verb.c_str(), path.empty() ? L"/" : path.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, HasHeader("Accept") ? WINHTTP_DEFAULT_ACCEPT_TYPES : any_type,
                                          flags | WINHTTP_FLAG_ESCAPE_DISABLE);
    if (!handle) return Failed();
    std::lock_guard<std::mutex> lock(mutex_);
    request_handle_.handle = handle;
    return true;
  }

  bool Configure() {
    HINTERNET request = Request();
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects)) return Failed();
    // The receive timeout bounds the wait for the response headers too.
    const WebExchangeRequest& r = request_;
    if (!WinHttpSetTimeouts(request, Limit(r.resolve_ms), Limit(r.connect_ms), Limit(r.send_ms), Limit(r.receive_ms))) {
      return Failed();
    }
    DWORD response_wait = static_cast<DWORD>(Limit(r.receive_ms));
    if (!WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_wait, sizeof response_wait)) {
      return Failed();
    }
    DWORD security = static_cast<DWORD>(request_.ssl_ignore_flags) &
                     (SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE |
                      SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID);
    if (security != 0) WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &security, sizeof security);
    for (const auto& [name, value] : request_.headers) {
      if (!AddHeader(name, value)) return false;
    }
    if (request_.server_credentials && !HasHeader("Authorization")) {
      if (!AddHeader("Authorization", "Basic " + Base64(request_.server_user + ":" + request_.server_password))) return false;
    }
    if (request_.proxy_credentials && request_.proxy_setting == kProxyNamed && !HasHeader("Proxy-Authorization")) {
      if (!AddHeader("Proxy-Authorization", "Basic " + Base64(request_.proxy_user + ":" + request_.proxy_password))) {
        return false;
      }
    }
    // WinHTTP announces the length of a body only when it is not empty or the
    // method is POST; libcurl announces every body the caller gave.
    if (request_.has_body && request_.body.empty() && request_.method != "POST" && !HasHeader("Content-Length")) {
      if (!AddHeader("Content-Length", "0")) return false;
    }
    return true;
  }

  bool HasHeader(std::string_view name) const {
    for (const auto& [n, v] : request_.headers) {
      if (EqualsIgnoringCase(n, name)) return true;
    }
    return false;
  }

  // An empty value goes out as "Name:", as over libcurl.
  bool AddHeader(const std::string& name, const std::string& value) {
    const std::wstring line = Wide(value.empty() ? name + ":" : name + ": " + value);
    if (!WinHttpAddRequestHeaders(Request(), line.c_str(), DWORD(line.size()), WINHTTP_ADDREQ_FLAG_ADD)) return Failed();
    return true;
  }

  bool Exchange() {
    const std::optional<UrlParts> url = CrackUrl(request_.wire_url);
    if (!url) return Failed();
    if (!Open() || !Connect(*url) || !Configure()) return false;
    if (cancel_) return false;
    void* body = request_.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<std::uint8_t*>(request_.body.data());
    const DWORD size = static_cast<DWORD>(request_.body.size());
    if (!WinHttpSendRequest(Request(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, size, size, 0)) return Failed();
    if (!WinHttpReceiveResponse(Request(), nullptr)) return Failed();
    return ReadHeaders() && ReadBody();
  }

  std::wstring QueryText(DWORD what) {
    DWORD bytes = 0;
    WinHttpQueryHeaders(Request(), what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return L"";
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(Request(), what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes, WINHTTP_NO_HEADER_INDEX)) {
      return L"";
    }
    text.resize(bytes / sizeof(wchar_t));
    return text;
  }

  bool ReadHeaders() {
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(Request(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      return Failed();
    }
    response_.status = static_cast<int>(status);
    response_.status_text = Bytes(QueryText(WINHTTP_QUERY_STATUS_TEXT));
    // The block ends with the empty line that ended the headers on the wire.
    // Wine's WinHTTP takes a connection closed amid the headers for their end
    // and leaves that line out; Windows fails such a response itself.
    const std::string raw = Bytes(QueryText(WINHTTP_QUERY_RAW_HEADERS_CRLF));
    const size_t first_line_end = raw.find("\r\n");
    if (first_line_end == std::string::npos || !raw.ends_with("\r\n\r\n")) {
      return Failed("The connection closed before the response headers ended");
    }
    response_.header_lines = raw.substr(first_line_end + 2);
    return true;
  }

  // A sink takes the final response's body; a redirect that is followed
  // keeps its own here, where it is let go. Nothing past the announced
  // length is read (Wine's WinHTTP would give it on a connection the server
  // closes).
  bool ReadBody() {
    const std::int64_t limit = request_.max_body_bytes;
    const std::optional<DWORD> announced = AnnouncedLength();
    if (limit > 0 && announced && *announced > limit) return Failed(BodyTooLargeMessage(limit));
    const bool to_sink = request_.body_sink && !(request_.follow_redirects && IsRedirect(response_.status));
    std::vector<std::uint8_t> piece;
    std::vector<std::uint8_t>& into = to_sink ? piece : response_.body;
    for (;;) {
      DWORD available = 0;
      if (announced && received_ >= *announced) break;
      if (!WinHttpQueryDataAvailable(Request(), &available)) return Failed();
      if (available == 0) break;
      if (announced) available = static_cast<DWORD>(std::min<std::int64_t>(available, *announced - received_));
      if (limit > 0 && received_ + available > limit) return Failed(BodyTooLargeMessage(limit));
      if (to_sink) piece.clear();
      DWORD read = 0;
      if (!ReadInto(into, available, &read)) return false;
      if (read == 0) break;
      received_ += read;
      if (to_sink && !request_.body_sink(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()),
                                         announced.value_or(0))) {
        return Failed(kBodyNotTaken);
      }
    }
    return BodyComplete();
  }

  // Appends up to `available` bytes to `into`.
  bool ReadInto(std::vector<std::uint8_t>& into, DWORD available, DWORD* read) {
    const size_t at = into.size();
    try {
      into.resize(at + available);
    } catch (const std::bad_alloc&) {
      return Failed("The response is too large for the memory available");
    }
    if (!WinHttpReadData(Request(), into.data() + at, available, read)) return Failed();
    into.resize(at + *read);
    return true;
  }

  std::optional<DWORD> AnnouncedLength() {
    DWORD length = 0, size = sizeof length;
    if (!WinHttpQueryHeaders(Request(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX)) {
      return std::nullopt;
    }
    return length;
  }

  // A connection closed mid-body ends the data early without an error.
  bool BodyComplete() {
    const std::optional<DWORD> expected = AnnouncedLength();
    if (expected && request_.method != "HEAD" && received_ < *expected) {
      return Failed("The connection closed before the whole body arrived");
    }
    return true;
  }

  const WebExchangeRequest& request_;
  WebExchangeResponse& response_;
  const std::atomic<bool>& cancel_;
  InternetHandle session_, connection_, request_handle_;
  std::int64_t received_ = 0;  // of the body
  std::string error_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool finished_ = false;
};

// `location` resolved against `base` as a browser does; "" when it cannot be.
std::string ResolveUrl(const std::string& base, const std::string& location) {
  const std::wstring wide_base = Wide(base), wide_location = Wide(location);
  std::wstring resolved(wide_base.size() + wide_location.size() + 64, L'\0');
  DWORD length = DWORD(resolved.size());
  HRESULT result = UrlCombineW(wide_base.c_str(), wide_location.c_str(), resolved.data(), &length, URL_ESCAPE_UNSAFE);
  if (result == E_POINTER) {
    resolved.resize(length + 1);
    result = UrlCombineW(wide_base.c_str(), wide_location.c_str(), resolved.data(), &length, URL_ESCAPE_UNSAFE);
  }
  if (FAILED(result)) return "";
  resolved.resize(length);
  return Utf16ToUtf8(std::u16string(resolved.begin(), resolved.end()));
}

bool SameOrigin(const std::string& a, const std::string& b) {
  const std::optional<UrlParts> x = CrackUrl(a), y = CrackUrl(b);
  return x && y && x->scheme == y->scheme && x->port == y->port &&
         CompareStringOrdinal(x->host.c_str(), -1, y->host.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The request of the next hop, after a redirect with `status` to `url`.
void Redirect(WebExchangeRequest& hop, int status, const std::string& url) {
  const bool post_becomes_get = (status == 301 || status == 302) && hop.method == "POST";
  const bool see_other = status == 303 && hop.method != "HEAD";
  if (post_becomes_get || see_other) {
    hop.method = "GET";
    hop.body.clear();
    hop.has_body = false;
  }
  if (!SameOrigin(hop.wire_url, url)) {
    std::erase_if(hop.headers, [](const auto& header) {
      return EqualsIgnoringCase(header.first, "Authorization") || EqualsIgnoringCase(header.first, "Cookie");
    });
    hop.server_credentials = false;
  }
  hop.wire_url = url;
}

}  // namespace

void RunWebExchange(const WebExchangeRequest& request, WebExchangeResponse& response,
                    const std::atomic<bool>& cancel) {
  WebExchangeRequest hop = request;
  for (int redirects = 0;; ++redirects) {
    response = WebExchangeResponse();
    WinHttpExchange(hop, response, cancel).Run();
    if (!response.error.empty() || !request.follow_redirects || !IsRedirect(response.status)) return;
    const std::optional<std::string_view> location = FindHeader(response.header_lines, "Location");
    if (!location || location->empty()) return;
    const std::string next = ResolveUrl(hop.wire_url, std::string(*location));
    const std::string fault = next.empty() ? "The redirect's location is invalid" : CheckWebUrl(next);
    const bool too_many = redirects >= request.max_redirects;
    if (!fault.empty() || too_many) {
      response = WebExchangeResponse();
      response.error = too_many ? "Maximum (" + std::to_string(request.max_redirects) + ") redirects followed" : fault;
      return;
    }
    if (cancel) {
      response = WebExchangeResponse();
      response.error = kCanceled;
      return;
    }
    Redirect(hop, response.status, next);
  }
}

std::string CheckWebUrl(const std::string& wire_url) {
  const std::wstring url = Wide(wire_url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = DWORD(-1);
  if (!WinHttpCrackUrl(url.c_str(), DWORD(url.size()), 0, &parts)) return "The URL is invalid: " + DescribeError(GetLastError());
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return "The URL does not use a supported scheme (http or https)";
  }
  if (parts.dwHostNameLength == 0) return "The URL is invalid: it names no host";
  // WinHTTP reads a port that is not a number as the default one.
  const std::wstring after_host(parts.lpszHostName + parts.dwHostNameLength);
  if (after_host.starts_with(L":")) {
    const size_t end = after_host.find_first_of(L"/?#");
    const std::wstring port = after_host.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    if (port.empty() || port.find_first_not_of(L"0123456789") != std::wstring::npos) return "The URL is invalid: bad port number";
  }
  return "";
}

}  // namespace platform

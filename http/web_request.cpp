/*
 * Implements WebRequest over platform::RunWebExchange. Impl holds the object-wide settings and the
 * current request in one WebExchangeRequest. Open checks and prepares the request; StartSend runs
 * the exchange in the caller's thread or on a worker thread. Perform stores the response and then
 * marks it finished under the mutex. Every response reader goes through ResponseReadable, which
 * joins a finished worker and reports a missing, unfinished or failed exchange in LastError. When
 * a total time is set, ExchangeWithin runs the exchange on a detached thread so that a slow peer
 * cannot hold the caller past that limit.
 */
#include "http/web_request.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/code_page.h"
#include "platform/web_exchange.h"

namespace http {

using namespace platform;  // the exchange, its settings and the code page

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kNotOpen[] = "The request is not open: call Open first";
constexpr char kNotSent[] = "No response: the request has not been sent";
constexpr char kNotReady[] = "The response is not available yet";
constexpr char kBusy[] = "A request is already in progress";

// Keeps CR and LF out of the method, header names and values, and the user agent, so that no text
// given can split the request or add lines to it.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The URL as it goes on the wire: UTF-8, with bytes that may not stand in a
// URL percent-encoded.
std::string WireUrl(std::string_view url) {
  // Each byte of the UTF-8 form outside 0x21..0x7E (space, control bytes, every byte of a
  // multi-byte character) becomes %XX in upper-case hex: a space gives "%20", a byte 0xE4 gives
  // "%E4". A '%' already in the URL stays as it is, so it is not encoded twice.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Cp936ToUtf8(url)) {
    if (c > 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Only the charsets of the GBK family are read as they are; everything else
// is taken to be UTF-8.
bool NamesGbkCharset(std::string_view content_type) {
  // A lower-case copy, so "Charset=GBK" matches as well.
  std::string lower;
  for (char c : content_type) lower += AsciiLower(c);
  size_t at = lower.find("charset=");
  if (at == std::string::npos) return false;
  // 8 is the length of "charset=".
  std::string_view charset = std::string_view(lower).substr(at + 8);
  // For example, "text/html; charset=\"GB2312\"; x" gives "\"gb2312\"" here, and "gb2312" once the
  // quotes are dropped.
  charset = charset.substr(0, charset.find_first_of("; "));
  if (!charset.empty() && charset.front() == '"') charset.remove_prefix(1);
  if (!charset.empty() && charset.back() == '"') charset.remove_suffix(1);
  // Only exact names count, so "gbk2" or an empty charset falls back to UTF-8.
  for (std::string_view gbk : {"gbk", "gb2312", "gb18030", "cp936", "x-gbk", "windows-936"}) {
    if (charset == gbk) return true;
  }
  return false;
}

// How long an exchange past its whole time is given to let go once it has
// been asked to cancel.
constexpr auto kLetGoTime = std::chrono::seconds(1);

// An exchange run on a thread of its own, which the caller stops waiting for
// at `total_ms`: the exchange is then asked to cancel, and when its HTTP
// stack does not let go at once (a peer that trickles its headers can hold
// some stacks in one call) the thread is left to end on its own, with its
// own copy of the request. So a peer can never hold the caller longer.
WebExchangeResponse ExchangeWithin(const WebExchangeRequest& request, int total_ms,
                                   const std::atomic<bool>& caller_cancel) {
  // Shared through shared_ptr by the caller and the thread, so it lives on while a thread that was
  // left behind still runs.
  struct Exchange {
    WebExchangeRequest request;
    WebExchangeResponse response;
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  auto exchange = std::make_shared<Exchange>();
  exchange->request = request;
  // Makes the exchange watch `cancel`, which this function sets.
  exchange->request.cancellable = true;
  std::thread([exchange] {
    RunWebExchange(exchange->request, exchange->response, exchange->cancel);
    std::lock_guard<std::mutex> lock(exchange->mutex);
    exchange->done = true;
    exchange->changed.notify_all();
  }).detach();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(total_ms);
  std::unique_lock<std::mutex> lock(exchange->mutex);
  bool late = false;
  // Polls every 20 ms because caller_cancel sends no notification. Example with total_ms 5000:
  // from 5000 ms on, cancel is requested on each pass; if the exchange is still running at 6000
  // ms, the loop gives up.
  while (!exchange->done) {
    const auto now = std::chrono::steady_clock::now();
    late = now >= deadline;
    if (late && now >= deadline + kLetGoTime) break;
    if (late || caller_cancel) exchange->cancel = true;
    exchange->changed.wait_for(lock, std::chrono::milliseconds(20));
  }
  // `late` reflects the last pass, so an exchange that ends during the let-go second still reports
  // kTotalTimeExceeded.
  if (!late) return std::move(exchange->response);
  WebExchangeResponse timed_out;
  timed_out.error = kTotalTimeExceeded;
  return timed_out;
}

}  // namespace

struct WebRequest::Impl {
  // Object-wide settings live in `request` and survive Open; the rest of it
  // describes the current request.
  WebExchangeRequest request;
  // A value above 0 sends Perform through ExchangeWithin.
  int total_ms = 0;  // the whole exchange's limit; 0: none
  std::string url;
  // Kept and validated only; it is never passed to the exchange.
  int logon_policy = 1;
  bool opened = false;
  bool sent = false;
  bool async = false;

  // The response, written by whichever thread runs the exchange.
  WebExchangeResponse response;

  // The exchange's thread, for async requests.
  std::thread worker;
  // Starts true so that Settle passes before any Send. StartSend sets it to false and Perform sets
  // it back to true.
  std::atomic<bool> finished{true};
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable finished_changed;

  std::string last_error;

  bool Fail(std::string message) {
    last_error = std::move(message);
    return false;
  }
  bool Succeed() {
    last_error.clear();
    return true;
  }

  // Waits for a finished worker; false while the exchange still runs.
  bool Settle() {
    // Acquire pairs with the release in Perform, so the response written before it is visible
    // here.
    if (!finished.load(std::memory_order_acquire)) return false;
    if (worker.joinable()) worker.join();
    return true;
  }

  void Cancel() {
    // Only an async worker can be running; a synchronous exchange has already ended in the
    // caller's thread.
    if (!worker.joinable()) return;
    cancel = true;
    worker.join();
  }

  void ClearResponse() { response = WebExchangeResponse(); }

  // True when a finished exchange's response may be read; sets LastError.
  bool ResponseReadable() {
    // Checks are ordered not sent, then not finished, then the exchange's own error, so a failed
    // exchange reports its error on every read.
    if (!sent) return Fail(kNotSent);
    if (!Settle()) return Fail(kNotReady);
    if (!response.error.empty()) return Fail(response.error);
    return Succeed();
  }

  bool StartSend(const std::uint8_t* data, size_t size, bool with_body) {
    if (!opened) return Fail(kNotOpen);
    // Joins a finished worker before `worker` is reassigned; assigning to a joinable std::thread
    // would call std::terminate.
    if (!Settle()) return Fail(kBusy);
    // The body is copied, so the caller's buffer need not outlive Send.
    request.body.assign(data, data + size);
    // Lets SendText("") send an empty body, which differs from Send sending none.
    request.has_body = with_body;
    request.cancellable = async;
    ClearResponse();
    sent = true;
    cancel = false;
    // Reset before the worker starts, so WaitForResponse waits for it and a stale cancel does not
    // stop it.
    finished = false;
    if (async) {
      // Captures `this`; the destructor's Cancel joins this thread before Impl goes away.
      worker = std::thread([this] { Perform(); });
      return Succeed();
    }
    Perform();
    return response.error.empty() ? Succeed() : Fail(response.error);
  }

  void Perform() {
    WebExchangeResponse result;
    if (total_ms > 0) {
      result = ExchangeWithin(request, total_ms, cancel);
    } else {
      RunWebExchange(request, result, cancel);
    }
    // The response is complete before `finished` is released. Taking the lock keeps a waiter from
    // missing the notification between testing its predicate and sleeping.
    response = std::move(result);
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished.store(true, std::memory_order_release);
    }
    finished_changed.notify_all();
  }
};

WebRequest::WebRequest() : impl_(std::make_unique<Impl>()) {}

WebRequest::~WebRequest() { impl_->Cancel(); }

bool WebRequest::Open(std::string_view method, std::string_view url, bool async) {
  Impl& d = *impl_;
  // Waits for any running async exchange before the request it uses is changed.
  d.Cancel();
  d.opened = false;
  d.sent = false;
  d.request.headers.clear();
  d.ClearResponse();
  // Checked after the reset, so a refused Open leaves the object not opened.
  if (HasLineBreak(method) || method.find(' ') != std::string_view::npos) return d.Fail("The method is invalid");
  d.request.method = method.empty() ? "GET" : std::string(method);
  d.url = std::string(url);
  // The wire form goes to the exchange; `url` keeps the caller's text for option 1, even when
  // CheckWebUrl refuses it below.
  d.request.wire_url = WireUrl(url);
  d.async = async;
  std::string url_fault = CheckWebUrl(d.request.wire_url);
  if (!url_fault.empty()) return d.Fail(std::move(url_fault));
  d.opened = true;
  return d.Succeed();
}

bool WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  Impl& d = *impl_;
  if (!d.opened) return d.Fail(kNotOpen);
  if (name.empty() || HasLineBreak(name) || name.find(':') != std::string_view::npos ||
      name.find(' ') != std::string_view::npos) {
    return d.Fail("The header name is invalid");
  }
  if (HasLineBreak(value)) return d.Fail("The header value holds a line break");
  std::string wire_value = Cp936ToUtf8(value);
  // Replaces in place, keeping the first name's case: "Accept: a" followed by "ACCEPT: b" sends
  // "Accept: b" once.
  for (auto& [held_name, held_value] : d.request.headers) {
    if (EqualsIgnoringCase(held_name, name)) {
      held_value = std::move(wire_value);
      return d.Succeed();
    }
  }
  d.request.headers.emplace_back(std::string(name), std::move(wire_value));
  return d.Succeed();
}

bool WebRequest::Send() { return impl_->StartSend(nullptr, 0, false); }

bool WebRequest::SendText(std::string_view text) {
  // `utf8` stays alive until StartSend has copied it.
  std::string utf8 = Cp936ToUtf8(text);
  return impl_->StartSend(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), true);
}

bool WebRequest::SendBytes(std::span<const std::uint8_t> body) {
  return impl_->StartSend(body.data(), body.size(), true);
}

// A synchronous send is already finished, so this returns at once. A timeout of 0 checks once; a
// negative one waits without limit.
bool WebRequest::WaitForResponse(int timeout_seconds) {
  Impl& d = *impl_;
  if (!d.sent) return d.Fail(kNotSent);
  {
    std::unique_lock<std::mutex> lock(d.mutex);
    auto done = [&d] { return d.finished.load(std::memory_order_acquire); };
    if (timeout_seconds < 0) {
      d.finished_changed.wait(lock, done);
    } else if (!d.finished_changed.wait_for(lock, std::chrono::seconds(timeout_seconds), done)) {
      // Giving up leaves the exchange running; a later call may wait again.
      return d.Fail("The response did not arrive within the time given");
    }
  }
  return d.ResponseReadable();
}

// Opened is cleared, so Open is needed before the next Send; settings are kept.
void WebRequest::Abort() {
  Impl& d = *impl_;
  d.Cancel();
  d.opened = false;
  d.sent = false;
  d.ClearResponse();
  d.Succeed();
}

int WebRequest::Status() { return impl_->ResponseReadable() ? impl_->response.status : 0; }

std::string WebRequest::StatusText() {
  return impl_->ResponseReadable() ? Utf8ToCp936(impl_->response.status_text) : std::string();
}

std::vector<std::uint8_t> WebRequest::ResponseBody() {
  return impl_->ResponseReadable() ? impl_->response.body : Bytes();
}

std::string WebRequest::ResponseText() {
  Impl& d = *impl_;
  if (!d.ResponseReadable()) return {};
  // Valid until the next Send or Open replaces the response.
  std::string_view body(reinterpret_cast<const char*>(d.response.body.data()), d.response.body.size());
  std::string content_type = ResponseHeader("Content-Type");
  // ResponseHeader fails when Content-Type is absent; this clears that failure, since a missing
  // Content-Type simply means UTF-8.
  d.Succeed();
  if (NamesGbkCharset(content_type)) return std::string(body);
  // The byte order mark is stripped only on the UTF-8 path; GBK bytes are returned untouched.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  return Utf8ToCp936(body);
}

std::string WebRequest::AllResponseHeaders() {
  return impl_->ResponseReadable() ? Utf8ToCp936(impl_->response.header_lines) : std::string();
}

std::string WebRequest::ResponseHeader(std::string_view name) {
  Impl& d = *impl_;
  if (!d.ResponseReadable()) return {};
  if (std::optional<std::string_view> value = FindHeader(d.response.header_lines, name)) return Utf8ToCp936(*value);
  d.Fail("The requested header was not found");
  return {};
}

bool WebRequest::SetOption(int index, const WebOptionValue& value) {
  Impl& d = *impl_;
  if (index == kOptionUrl) return d.Fail("The option is read-only");
  if (index == kOptionUserAgentString) {
    const std::string* text = std::get_if<std::string>(&value);
    if (text == nullptr) return d.Fail("The option takes a text");
    if (HasLineBreak(*text)) return d.Fail("The header value holds a line break");
    d.request.user_agent = Cp936ToUtf8(*text);
    return d.Succeed();
  }
  std::int32_t number = 0;
  if (const auto* n = std::get_if<std::int32_t>(&value)) {
    number = *n;
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    // strtol with base 0 reads "0x3300" as hex and "010" as octal; a text that is no number gives
    // 0.
    number = static_cast<std::int32_t>(std::strtol(text->c_str(), nullptr, 0));
  } else {
    return d.Fail("The option takes a number");
  }
  switch (index) {
    case kOptionSslErrorIgnoreFlags:
      d.request.ssl_ignore_flags = number;
      return d.Succeed();
    case kOptionEnableRedirects:
      d.request.follow_redirects = number != 0;
      return d.Succeed();
    case kOptionMaxAutomaticRedirects:
      // 0 is accepted, so a redirect can be refused while redirects stay enabled.
      if (number < 0) return d.Fail("The option value is out of range");
      d.request.max_redirects = number;
      return d.Succeed();
    default:
      return d.Fail("The option is not supported");
  }
}

WebOptionValue WebRequest::Option(int index) {
  Impl& d = *impl_;
  // Cleared first; only an unknown index fails, giving no value.
  d.Succeed();
  switch (index) {
    case kOptionUserAgentString:
      return Utf8ToCp936(d.request.user_agent);
    case kOptionUrl:
      return d.url;
    case kOptionSslErrorIgnoreFlags:
      return d.request.ssl_ignore_flags;
    case kOptionEnableRedirects:
      return static_cast<std::int32_t>(d.request.follow_redirects ? 1 : 0);
    case kOptionMaxAutomaticRedirects:
      return d.request.max_redirects;
    default:
      d.Fail("The option is not supported");
      return {};
  }
}

// Stored as given; the meaning of 0 or a negative value is left to the exchange.
bool WebRequest::SetTimeouts(int resolve, int connect, int send, int receive) {
  Impl& d = *impl_;
  d.request.resolve_ms = resolve;
  d.request.connect_ms = connect;
  d.request.send_ms = send;
  d.request.receive_ms = receive;
  return d.Succeed();
}

bool WebRequest::SetResponseLimits(std::int64_t max_body_bytes, int total_ms) {
  Impl& d = *impl_;
  if (max_body_bytes < 0 || total_ms < 0) return d.Fail("A response limit cannot be negative");
  d.request.max_body_bytes = max_body_bytes;
  d.total_ms = total_ms;
  return d.Succeed();
}

bool WebRequest::SetProxy(int setting, std::string_view server, std::string_view bypass) {
  Impl& d = *impl_;
  if (setting != kProxyDefault && setting != kProxyDirect && setting != kProxyNamed) {
    return d.Fail("The proxy setting is invalid");
  }
  if (setting == kProxyNamed && server.empty()) return d.Fail("A named proxy needs a server");
  d.request.proxy_setting = setting;
  // Server and bypass are stored for every setting, not only kProxyNamed.
  d.request.proxy_server = Cp936ToUtf8(server);
  d.request.proxy_bypass = Cp936ToUtf8(bypass);
  return d.Succeed();
}

bool WebRequest::SetCredentials(std::string_view user, std::string_view password, int target) {
  Impl& d = *impl_;
  if (target == kCredentialsForServer) {
    d.request.server_user = Cp936ToUtf8(user);
    d.request.server_password = Cp936ToUtf8(password);
    d.request.server_credentials = true;
  } else if (target == kCredentialsForProxy) {
    d.request.proxy_user = Cp936ToUtf8(user);
    d.request.proxy_password = Cp936ToUtf8(password);
    d.request.proxy_credentials = true;
  } else {
    return d.Fail("The credentials target is invalid");
  }
  return d.Succeed();
}

bool WebRequest::SetClientCertificate(std::string_view certificate) {
  Impl& d = *impl_;
  // Stored as given, without code-page conversion.
  d.request.client_certificate = std::string(certificate);
  return d.Succeed();
}

bool WebRequest::SetAutoLogonPolicy(int policy) {
  Impl& d = *impl_;
  if (policy < 0 || policy > 2) return d.Fail("The logon policy is invalid");
  d.logon_policy = policy;
  return d.Succeed();
}

const std::string& WebRequest::LastError() const { return impl_->last_error; }

}  // namespace http

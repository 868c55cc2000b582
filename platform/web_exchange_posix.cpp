// The exchange over libcurl, the only code of the tool that knows it. Each
// exchange has an easy handle of its own.
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

#include "platform/web_exchange.h"

namespace platform {
namespace {

// curl_global_init runs once per process, however many threads start exchanges or check URLs at
// once.
void InitializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lives for one Run. libcurl's callbacks get this object as their user pointer and record in its
// flags why they stopped the transfer, and DescribeFailure reads those flags after
// curl_easy_perform returns.
class CurlExchange {
 public:
  CurlExchange(const WebExchangeRequest& request, WebExchangeResponse& response, const std::atomic<bool>& cancel)
      : request_(request), response_(response), cancel_(cancel) {}

  void Run() {
    InitializeCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) {
      response_.error = "libcurl could not create a request handle";
      return;
    }
    curl_ = handle.get();
    // libcurl keeps only a pointer to the header list, so the list is freed after
    // curl_easy_perform and not before.
    curl_slist* header_list = Configure();
    CURLcode rc = curl_easy_perform(curl_);
    curl_slist_free_all(header_list);
    // Success without the empty line that ends the headers means the server closed the connection
    // early.
    if (rc == CURLE_OK && !headers_ended_) {
      Fail("The connection closed before the response headers ended");
    } else if (rc == CURLE_OK) {
      long code = 0;
      curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
      response_.status = static_cast<int>(code);
    } else {
      Fail(DescribeFailure(rc));
    }
  }

 private:
  // Clears whatever the callbacks already stored, such as status text, header lines and body, so a
  // failed response holds only the error.
  void Fail(std::string why) {
    response_ = WebExchangeResponse();
    response_.error = std::move(why);
  }

  // Our own flags come before libcurl's code, because a callback that refuses data makes libcurl
  // report only a generic write error.
  std::string DescribeFailure(CURLcode rc) const {
    if (out_of_memory_) return "The response is too large for the memory available";
    if (not_taken_) return kBodyNotTaken;
    if (too_large_ || rc == CURLE_FILESIZE_EXCEEDED) return BodyTooLargeMessage(request_.max_body_bytes);
    if (cancel_) return "The operation was canceled";
    return curl_error_[0] ? std::string(curl_error_) : std::string(curl_easy_strerror(rc));
  }

  bool HasHeader(std::string_view name) const {
    for (const auto& [n, v] : request_.headers) {
      if (EqualsIgnoringCase(n, name)) return true;
    }
    return false;
  }

  curl_slist* Configure() {
    // Emptied first, so an empty buffer after a failure means libcurl left no message.
    curl_error_[0] = 0;
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, curl_error_);
    curl_easy_setopt(curl_, CURLOPT_URL, request_.wire_url.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Keeps libcurl from using signals, which a process running exchanges on several threads
    // needs.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    ConfigureMethodAndBody();
    ConfigureTransfer();
    ConfigureConnection();
    return HeaderList();
  }

  // GET, POST and HEAD in upper case use libcurl's own methods, so that a
  // redirected POST becomes a GET as browsers do; any other method goes out
  // as the caller wrote it.
  void ConfigureMethodAndBody() {
    // A non-null pointer for an empty body, because a null POSTFIELDS makes libcurl read the body
    // through a read callback. libcurl does not copy the data, so request_.body must stay alive
    // during the transfer.
    static const char kNoData[] = "";
    const auto& body = request_.body;
    const char* data = body.empty() ? kNoData : reinterpret_cast<const char*>(body.data());
    auto post_body = [&] {
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, data);
    };
    const std::string& method = request_.method;
    // POST always sends a body, a zero-length one when there is none.
    if (method == "POST") {
      post_body();
      return;
    }
    if (method == "HEAD" && !request_.has_body) {
      curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
      return;
    }
    // Any other method with a body is sent as a POST whose method name is replaced. PUT with a
    // body goes out as PUT, and GET with a body keeps the name GET.
    if (request_.has_body) post_body();
    if (method != "GET" || request_.has_body) curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  void ConfigureTransfer() {
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlExchange::OnBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &CurlExchange::OnHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    // Without this callback `cancel` is never polled, so a request not marked cancellable runs to
    // its end.
    if (request_.cancellable) {
      curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlExchange::OnProgress);
      curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    }
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, request_.follow_redirects ? 1L : 0L);
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, static_cast<long>(request_.max_redirects));
    // A length announced past the bound fails before the body comes; OnBody
    // stops a body that grows past it without announcing.
    if (request_.max_body_bytes > 0) {
      curl_easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request_.max_body_bytes));
    }
  }

  void ConfigureConnection() {
    const WebExchangeRequest& r = request_;
    // The connect timeout also covers name resolution, so resolve_ms is added: connect 60000 and
    // resolve 5000 give 65000 ms. A connect_ms of 0 or less gives 0, which is libcurl's built-in
    // default.
    long connect_limit = r.connect_ms <= 0 ? 0L : static_cast<long>(r.connect_ms) + (r.resolve_ms > 0 ? r.resolve_ms : 0);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, connect_limit);
    // libcurl has one limit for a transfer without progress, in seconds: the
    // longer of the timeouts that apply, none when one of them is unlimited.
    int idle_ms = r.receive_ms;
    // With a body, sending counts as well as receiving: send 30000 and receive 45000 give 45000.
    if (r.has_body) idle_ms = (r.send_ms <= 0 || r.receive_ms <= 0) ? 0 : std::max(r.send_ms, r.receive_ms);
    if (idle_ms > 0) {
      curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
      // Rounded up to whole seconds, so 1500 ms becomes 2 s.
      curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, static_cast<long>((idle_ms + 999) / 1000));
    }
    // Any of the three chain flags turns off peer verification. For example, 0x0100 alone still
    // leaves the host name checked.
    bool check_chain = (r.ssl_ignore_flags & (kIgnoreUnknownAuthority | kIgnoreWrongUsage | kIgnoreInvalidDate)) == 0;
    bool check_host = (r.ssl_ignore_flags & kIgnoreInvalidCommonName) == 0;
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, check_chain ? 1L : 0L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, check_host ? 2L : 0L);
    if (!r.client_certificate.empty()) {
      // The same file serves as both certificate and key, so it must hold both.
      curl_easy_setopt(curl_, CURLOPT_SSLCERT, r.client_certificate.c_str());
      curl_easy_setopt(curl_, CURLOPT_SSLKEY, r.client_certificate.c_str());
    }
    // An empty proxy string turns the proxy off, including one set by the environment.
    if (r.proxy_setting == kProxyDirect) curl_easy_setopt(curl_, CURLOPT_PROXY, "");
    if (r.proxy_setting == kProxyNamed) {
      curl_easy_setopt(curl_, CURLOPT_PROXY, r.proxy_server.c_str());
      curl_easy_setopt(curl_, CURLOPT_NOPROXY, r.proxy_bypass.c_str());
    }
    if (r.server_credentials) {
      curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(curl_, CURLOPT_USERNAME, r.server_user.c_str());
      curl_easy_setopt(curl_, CURLOPT_PASSWORD, r.server_password.c_str());
    }
    if (r.proxy_credentials) {
      curl_easy_setopt(curl_, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(curl_, CURLOPT_PROXYUSERNAME, r.proxy_user.c_str());
      curl_easy_setopt(curl_, CURLOPT_PROXYPASSWORD, r.proxy_password.c_str());
    }
  }

  // The caller's headers in order. libcurl would add a form Content-Type to
  // every body and an Expect header to large ones; neither is the caller's,
  // so both are switched off unless the caller gave them.
  curl_slist* HeaderList() {
    curl_slist* list = nullptr;
    auto add = [&list](const std::string& line) {
      // A failed append returns null and leaves the list as it was, so only that line is lost.
      if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
    };
    // "Name;" is libcurl's form for a header with an empty value; "Name:" alone would remove the
    // header instead.
    for (const auto& [name, value] : request_.headers) add(value.empty() ? name + ";" : name + ": " + value);
    // A name with a colon and no value removes the header libcurl would add.
    if (!HasHeader("Content-Type")) add("Content-Type:");
    if (!HasHeader("Expect")) add("Expect:");
    if (!request_.user_agent.empty() && !HasHeader("User-Agent")) {
      curl_easy_setopt(curl_, CURLOPT_USERAGENT, request_.user_agent.c_str());
    }
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    return list;
  }

  // Only the final response's body comes here: libcurl passes over the
  // bodies of the redirects it follows.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlExchange*>(user);
    const size_t bytes = size * count;
    const std::int64_t limit = self->request_.max_body_bytes;
    // Checked before counting: with a limit of 1000 and 900 received, a 200-byte piece gives 1100
    // and fails. A limit of 0 bounds nothing.
    if (limit > 0 && self->received_ + static_cast<std::int64_t>(bytes) > limit) {
      self->too_large_ = true;
      return 0;
    }
    self->received_ += static_cast<std::int64_t>(bytes);
    return self->Keep(std::string_view(data, bytes)) ? bytes : 0;
  }

  bool Keep(std::string_view piece) {
    if (request_.body_sink) {
      not_taken_ = !request_.body_sink(piece, AnnouncedLength());
      return !not_taken_;
    }
    // bad_alloc becomes a refusal here, so no exception passes through libcurl's C code.
    try {
      response_.body.insert(response_.body.end(), piece.begin(), piece.end());
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
      return false;
    }
    return true;
  }

  std::int64_t AnnouncedLength() const {
    curl_off_t length = -1;
    // libcurl gives -1 when no length was announced; both that and 0 become 0.
    curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length > 0 ? static_cast<std::int64_t>(length) : 0;
  }

  // Keeps the header lines of the last response only: a status line starts
  // a new response (an interim 100, each redirect hop).
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<CurlExchange*>(user);
    std::string_view line(data, size * count);
    std::string_view content = line.substr(0, line.find_first_of("\r\n"));
    if (content.starts_with("HTTP/")) {
      self->response_.header_lines.clear();
      self->headers_ended_ = false;
      // The status text starts after the second space: "HTTP/1.1 404 Not Found" gives "Not Found",
      // and "HTTP/2 200" gives "".
      size_t code_at = content.find(' ');
      size_t text_at = code_at == std::string_view::npos ? code_at : content.find(' ', code_at + 1);
      self->response_.status_text = text_at == std::string_view::npos ? "" : std::string(content.substr(text_at + 1));
      return line.size();
    }
    // Each line is stored with CR LF, including the empty one that ends the block.
    self->response_.header_lines.append(content);
    self->response_.header_lines.append("\r\n");
    if (content.empty()) self->headers_ended_ = true;
    return line.size();
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero answer makes libcurl abort the transfer. libcurl calls this even while no data
    // flows, so a cancel is noticed during a silence.
    return static_cast<CurlExchange*>(user)->cancel_ ? 1 : 0;
  }

  // These references point at the caller's objects, which outlive this object because Run blocks
  // until the transfer ends.
  const WebExchangeRequest& request_;
  WebExchangeResponse& response_;
  const std::atomic<bool>& cancel_;
  CURL* curl_ = nullptr;
  char curl_error_[CURL_ERROR_SIZE] = {};
  std::int64_t received_ = 0;  // of the body
  // Set by the empty line after a response's headers and reset by each status line.
  bool headers_ended_ = false;
  bool out_of_memory_ = false;
  bool too_large_ = false;
  bool not_taken_ = false;
};

}  // namespace

void RunWebExchange(const WebExchangeRequest& request, WebExchangeResponse& response,
                    const std::atomic<bool>& cancel) {
  // A temporary exchange object does the whole transfer within this call.
  CurlExchange(request, response, cancel).Run();
}

std::string CheckWebUrl(const std::string& wire_url) {
  InitializeCurlOnce();
  CURLU* parsed = curl_url();
  // Parsed with no flags, so an address without a scheme is rejected rather than given a default
  // one.
  CURLUcode rc = parsed ? curl_url_set(parsed, CURLUPART_URL, wire_url.c_str(), 0) : CURLUE_OUT_OF_MEMORY;
  char* scheme = nullptr;
  if (rc == CURLUE_OK) rc = curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
  bool web_scheme = rc == CURLUE_OK && (std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
  curl_free(scheme);
  curl_url_cleanup(parsed);
  if (rc != CURLUE_OK) return std::string("The URL is invalid: ") + curl_url_strerror(rc);
  if (!web_scheme) return "The URL does not use a supported scheme (http or https)";
  return "";
}

}  // namespace platform

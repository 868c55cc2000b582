/*
 * Drives HTTP exchanges over a WebRequest held in a shared_ptr, which default copies of an
 * HttpRequest share. A caller calls Open, sets headers, then SendText or SendBytes. Send runs
 * BeforeSend (pending proxy credentials, the Cookie header from the jar or the system store, a
 * deferred Referer), adds default headers and transmits. It then runs AfterSend, which takes in
 * Set-Cookie pairs and follows a Location itself. With a cookie mode above 0 the WebRequest's own
 * redirect option is kept at 0 so every hop passes through AfterSend. After cookies change, Open
 * builds a new WebRequest and hands over the redirect, certificate and proxy settings.
 */
#include "http/http_request.h"

#include <sstream>

#include "http/header_block.h"
#include "http/response_headers.h"
#include "http/system_cookie_store.h"
#include "http/url.h"
#include "platform/code_page.h"

namespace http {
namespace {

using text::Text;

// Comparisons of header names and methods look at ASCII letters only.
bool NameIs(std::string_view name, std::string_view lower) { return text::LowerCase(name) == lower; }

// "name=value" items of a ";"-separated text, leading spaces dropped, items
// without "=" skipped; `take` gets the name and the value of each.
template <typename Take>
void ForEachPair(std::string_view pairs, Take take) {
  for (std::string_view piece : text::Split(pairs, ";")) {
    Text item = text::TrimStart(piece);
    size_t equals = item.find('=');
    // Example: "a=1; b; c=x=y" gives ("a", "1") and ("c", "x=y"); "b" is skipped and only the
    // first "=" splits.
    if (equals != Text::npos) take(std::string_view(item).substr(0, equals), std::string_view(item).substr(equals + 1));
  }
}

}  // namespace

HttpRequest::HttpRequest() {
  Initialize();
  ResetDefaults();
}

HttpRequest::~HttpRequest() { ReleaseComObject(); }

HttpRequest::HttpRequest(const HttpRequest&) = default;
HttpRequest& HttpRequest::operator=(const HttpRequest&) = default;

std::shared_ptr<WebRequest> HttpRequest::Com() const {
  // A released object's calls go to a stand-in that was never opened, so
  // they fail as calls on a missing object would. A new one for each call:
  // nothing set on it stays, and nothing is shared between threads.
  return comObject_ ? comObject_ : std::make_shared<WebRequest>();
}

void HttpRequest::Initialize() { comObject_ = std::make_shared<WebRequest>(); }

void HttpRequest::ReleaseComObject() { comObject_.reset(); }

void HttpRequest::ResetDefaults() {
  // Certificate errors are ignored by default, matching ignoreCertificateErrors_ set below.
  Com()->SetOption(kOptionSslErrorIgnoreFlags, platform::kIgnoreAllCertificateErrors);
  autoHeaders_ = 1;
  cookieMode_ = kCookiesPassThrough;
  followRedirects_ = 1;
  enableRedirectsOption_ = 1;
  ignoreCertificateErrors_ = 1;
  proxyServer_.clear();
  proxyUser_.clear();
  proxyPassword_.clear();
  proxyCredentialsPending_ = 0;
  cookieJar_.Clear();
}

void HttpRequest::MergeSetCookiesIntoJar(int keepOnDelete) {
  bool changed = false;
  for (const Text& pair : SetCookiePairs(AllResponseHeaders())) {
    // The call comes before || so every pair reaches the jar even after an earlier one has changed
    // it.
    changed = cookieJar_.TakeResponsePair(pair, keepOnDelete == 1) || changed;
  }
  if (changed) cookiesChanged_ = 1;
}

void HttpRequest::StoreSetCookiesInSystem(int keepOnDelete) {
  for (const Text& pair : SetCookiePairs(AllResponseHeaders())) {
    size_t equals = pair.find('=');
    if (equals == Text::npos) continue;
    Text data;
    // A deletion marker is stored with empty data unless keepOnDelete is 1; a pair whose value is
    // blank after trimming is also skipped when keepOnDelete is 1.
    if (IsDeletionMarker(pair)) {
      if (keepOnDelete == 1) continue;
    } else {
      data = pair.substr(equals + 1);
      if (keepOnDelete == 1 && text::TrimBoth(data).empty()) continue;
    }
    SetSystemCookie(url_, std::string_view(pair).substr(0, equals), data);
    cookiesChanged_ = 1;
  }
}

void HttpRequest::StoreCookiePairsInSystem(std::string_view pairs) {
  ForEachPair(pairs, [this](std::string_view name, std::string_view value) { SetSystemCookie(url_, name, value); });
}

void HttpRequest::ApplyJarCookieHeader() { Com()->SetRequestHeader("Cookie", cookieJar_.Entries()); }

void HttpRequest::ApplySystemCookieHeader() {
  Text cookies = SystemCookieHeader(url_);
  if (!cookies.empty()) Com()->SetRequestHeader("Cookie", cookies);
}

void HttpRequest::ApplyDefaultHeaders(int hasBody) {
  if (userAgentGiven_ == 0) Com()->SetRequestHeader("User-Agent", kDefaultUserAgent);
  // Content-Type is defaulted only for a POST or a send with a body, and only when the caller has
  // set none since Open.
  if (contentTypeGiven_ == 0 && (isPost_ == 1 || hasBody == 1)) Com()->SetRequestHeader("Content-Type", kFormContentType);
}

void HttpRequest::BeforeSend() {
  if (proxyCredentialsPending_ == 1) {
    // Credentials go out once after SetProxy or an Open rebuild marked them pending, then the flag
    // clears.
    Com()->SetCredentials(proxyUser_, proxyPassword_, kCredentialsForProxy);
    proxyCredentialsPending_ = 0;
  }
  if (cookieMode_ == kCookiesPrivateJar) ApplyJarCookieHeader();
  if (cookieMode_ == kCookiesSystemStore) ApplySystemCookieHeader();
  if (!pendingReferer_.empty()) {
    Com()->SetRequestHeader("Referer", pendingReferer_);
    // The Referer goes with one request only and must be set again for the next.
    pendingReferer_.clear();
  }
}

void HttpRequest::AfterSend(int keepOnDelete) {
  // Asynchronous requests and cookie modes of 0 or below get no cookie handling and no redirect
  // following here.
  if (async_ == 1 || cookieMode_ <= 0) return;
  if (cookieMode_ == kCookiesPrivateJar) MergeSetCookiesIntoJar(keepOnDelete);
  if (cookieMode_ == kCookiesSystemStore) StoreSetCookiesInSystem(keepOnDelete);
  // The hop passes keepOnDelete 0, whatever the caller gave.
  if (followRedirects_ == 1) FollowRedirect(0);
}

// Each hop is a GET without a body; its AfterSend takes in the hop's cookies
// and calls here again, so the chain ends at a response without a Location
// or after kMaxRedirectHops hops, leaving the last response readable.
void HttpRequest::FollowRedirect(int keepOnDelete) {
  Text location = RedirectLocation(1);
  // redirectCount_ counts hops across the recursive calls and is reset when the chain ends, either
  // without a Location or past the limit.
  if (location.empty() || ++redirectCount_ > kMaxRedirectHops) {
    redirectCount_ = 0;
    return;
  }
  Open("GET", location, 0);
  SendText(std::nullopt, keepOnDelete);
}

std::shared_ptr<WebRequest> HttpRequest::ComObject(std::shared_ptr<WebRequest> replacement) {
  // A null replacement only reads the current object.
  if (replacement) comObject_ = std::move(replacement);
  return comObject_;
}

Text HttpRequest::LastError() const { return comObject_ ? comObject_->LastError() : "The request object has been released"; }

void HttpRequest::SetAutoHeaders(int flag) { autoHeaders_ = flag; }

void HttpRequest::SetCookieMode(int mode) {
  // Example: mode 5 or -1 becomes pass-through.
  if (mode < 0 || mode > 2) mode = kCookiesPassThrough;
  cookieMode_ = mode;
  if (mode == kCookiesPassThrough) {
    // In pass-through with redirects off, the option is left as it stands.
    if (followRedirects_ != 1) return;
    enableRedirectsOption_ = 1;
  } else {
    // The other modes turn the WebRequest's redirects off so AfterSend can follow each hop with
    // its cookies.
    enableRedirectsOption_ = 0;
  }
  Com()->SetOption(kOptionEnableRedirects, enableRedirectsOption_);
}

void HttpRequest::Recreate() {
  ReleaseComObject();
  Initialize();
  ResetDefaults();
}

void HttpRequest::Open(std::string_view method, std::string_view url, int async) {
  if (method.empty()) method = "GET";
  if (autoHeaders_ == 1) {
    // With auto headers, each Open resets which defaults the caller has overridden and whether the
    // method is POST, compared case-insensitively.
    isPost_ = text::UpperCase(method) == "POST" ? 1 : 0;
    userAgentGiven_ = 0;
    contentTypeGiven_ = 0;
  }
  url_ = WithSchemeDefault(url);
  async_ = async;
  // A fresh WebRequest forgets whatever the last one kept of the
  // exchange; the settings it must keep are handed over again.
  if (cookieMode_ > 0 && cookiesChanged_ == 1) {
    // Reached only with a cookie mode above 0 after the last exchange changed cookies.
    ReleaseComObject();
    Initialize();
    cookiesChanged_ = 0;
    // Redirects stay off on the new object because this mode follows them in AfterSend.
    Com()->SetOption(kOptionEnableRedirects, 0);
    if (ignoreCertificateErrors_ == 1) {
      Com()->SetOption(kOptionSslErrorIgnoreFlags, platform::kIgnoreAllCertificateErrors);
    }
    if (!proxyServer_.empty()) {
      Com()->SetProxy(platform::kProxyNamed, proxyServer_, "");
      // Stored proxy credentials are marked pending so BeforeSend hands them to the new object.
      if (!proxyUser_.empty() || !proxyPassword_.empty()) proxyCredentialsPending_ = 1;
    }
  }
  Com()->Open(method, url_, async_ != 0);
}

template <typename Transmit>
int HttpRequest::Send(bool hasBody, int keepOnDelete, Transmit transmit) {
  // Cookie, Referer and credential headers go on before the defaults, and AfterSend runs after
  // transmit; the return is always 1, whatever the outcome.
  BeforeSend();
  if (autoHeaders_ == 1) ApplyDefaultHeaders(hasBody ? 1 : 0);
  transmit(*Com());
  AfterSend(keepOnDelete);
  return 1;
}

int HttpRequest::SendBytes(std::optional<Bytes> body, int keepOnDelete) {
  return Send(body.has_value(), keepOnDelete, [&body](WebRequest& com) {
    // A missing body sends with none and counts as no body for the Content-Type default.
    body ? com.SendBytes(*body) : com.Send();
  });
}

int HttpRequest::SendText(std::optional<std::string_view> body, int keepOnDelete) {
  return Send(body.has_value(), keepOnDelete, [&body](WebRequest& com) {
    body ? com.SendText(*body) : com.Send();
  });
}

int HttpRequest::WaitForResponse(int timeout) { return Com()->WaitForResponse(timeout) ? 1 : 0; }

void HttpRequest::Abort() { Com()->Abort(); }

text::ByteArray HttpRequest::ResponseBody() { return Com()->ResponseBody(); }

Text HttpRequest::ResponseBodyText() { return text::TextOfBytes(ResponseBody()); }

Text HttpRequest::ResponseText() { return Com()->ResponseText(); }

Text HttpRequest::ResponseTextFromUtf8() {
  text::ByteArray body = ResponseBody();
  // The body bytes are read as UTF-8 and converted to code page 936 text.
  return platform::Utf8ToCp936(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

std::unique_ptr<std::istream> HttpRequest::ResponseStream() {
  text::ByteArray body = ResponseBody();
  // The stream holds its own copy of the body.
  return std::make_unique<std::istringstream>(std::string(body.begin(), body.end()));
}

int HttpRequest::Status() { return Com()->Status(); }

Text HttpRequest::StatusText() { return Com()->StatusText(); }

Text HttpRequest::AllResponseHeaders() { return Com()->AllResponseHeaders(); }

Text HttpRequest::ResponseHeader(std::string_view name) { return Com()->ResponseHeader(name); }

Text HttpRequest::ResponseCookies() {
  Text cookies;
  for (const Text& pair : SetCookiePairs(AllResponseHeaders())) {
    if (IsDeletionMarker(pair)) continue;
    // Example: pairs "a=1" and "b=2" give "a=1; b=2"; deletion markers are left out.
    if (!cookies.empty()) cookies += "; ";
    cookies += pair;
  }
  return cookies;
}

Text HttpRequest::ResponseCookie(std::string_view name) { return ResponseCookieValue(AllResponseHeaders(), name); }

Text HttpRequest::RedirectLocation(int resolve) {
  Text location = LocationHeader(AllResponseHeaders());
  if (location.empty() || resolve != 1) return location;
  // Only resolve 1 resolves the location against url_; any other value returns it as the response
  // gave it.
  return ResolveLocation(location, url_);
}

void HttpRequest::SetTimeouts(int resolve, int connect, int send, int receive) {
  Com()->SetTimeouts(resolve, connect, send, receive);
}

void HttpRequest::SetResponseLimits(std::int64_t maxBodyBytes, int totalMs) {
  Com()->SetResponseLimits(maxBodyBytes, totalMs);
}

void HttpRequest::SetProxy(std::string_view server, std::string_view user, std::string_view password) {
  // An empty server switches to a direct connection; proxyServer_ is remembered so an Open rebuild
  // can set the proxy again.
  if (server.empty()) {
    Com()->SetProxy(platform::kProxyDirect, "", "");
  } else {
    Com()->SetProxy(platform::kProxyNamed, server, "");
  }
  proxyServer_ = Text(server);
  // An empty user and password leave any stored credentials and the pending flag as they were.
  if (!user.empty() || !password.empty()) {
    proxyCredentialsPending_ = 1;
    proxyUser_ = Text(user);
    proxyPassword_ = Text(password);
  }
}

void HttpRequest::SetCredentials(std::string_view user, std::string_view password, int flags) {
  Com()->SetCredentials(user, password, flags);
}

void HttpRequest::SetClientCertificate(std::string_view certificate) { Com()->SetClientCertificate(certificate); }

void HttpRequest::SetAutoLogonPolicy(int policy) { Com()->SetAutoLogonPolicy(policy); }

WebOptionValue HttpRequest::Option(int index, WebOptionValue value) {
  // A monostate value only reads the option.
  if (!std::holds_alternative<std::monostate>(value)) Com()->SetOption(index, value);
  WebOptionValue read = Com()->Option(index);
  if (index == kOptionEnableRedirects) {
    const auto* flag = std::get_if<std::int32_t>(&read);
    // Reading or setting the redirect option records the caller's wish. In a cookie mode above 0
    // the object's option is then forced back to 0, while the value returned is the one read
    // before that.
    followRedirects_ = flag != nullptr && *flag != 0 ? 1 : 0;
    if (followRedirects_ == 1 && cookieMode_ > 0) {
      enableRedirectsOption_ = 0;
      Com()->SetOption(kOptionEnableRedirects, 0);
    } else {
      enableRedirectsOption_ = followRedirects_;
    }
  }
  return read;
}

void HttpRequest::SetFollowRedirects(int flag) {
  followRedirects_ = flag;
  // The wish is recorded, but with a cookie mode above 0 the object's option stays 0 and AfterSend
  // follows redirects instead.
  if (flag == 1 && cookieMode_ > 0) return;
  enableRedirectsOption_ = flag;
  Com()->SetOption(kOptionEnableRedirects, flag);
}

void HttpRequest::SetIgnoreCertificateErrors(int flag) {
  Com()->SetOption(kOptionSslErrorIgnoreFlags, flag == 1 ? platform::kIgnoreAllCertificateErrors : 0);
  // Remembered so that an Open rebuild applies the flags again.
  ignoreCertificateErrors_ = flag;
}

void HttpRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  if (name.empty()) return;
  // In a cookie mode of 1 or more, a Cookie header goes to the jar or the system store instead of
  // the request.
  if (cookieMode_ >= 1 && NameIs(name, "cookie")) {
    SetCookies(value);
    return;
  }
  if (autoHeaders_ == 1) {
    if (NameIs(name, "user-agent")) userAgentGiven_ = 1;
    if (NameIs(name, "content-type")) contentTypeGiven_ = 1;
    // Only with auto headers is the Referer held back for BeforeSend; otherwise it is set at once
    // below.
    if (NameIs(name, "referer")) {
      pendingReferer_ = Text(value);
      return;
    }
  }
  Com()->SetRequestHeader(name, value);
}

void HttpRequest::SetRequestHeaders(std::string_view block) {
  for (const HeaderLine& line : SplitHeaderBlock(block)) SetRequestHeader(line.name, line.value);
}

void HttpRequest::MaskRequestHeader(std::string_view name) {
  if (name.empty()) return;
  if (autoHeaders_ == 1) {
    if (NameIs(name, "user-agent")) userAgentGiven_ = 1;
    if (NameIs(name, "content-type")) contentTypeGiven_ = 1;
  }
  // Marking the name as given keeps ApplyDefaultHeaders from setting a default over the "-" value.
  Com()->SetRequestHeader(name, "-");
}

void HttpRequest::SetCookies(std::string_view cookies) {
  switch (cookieMode_) {
    case kCookiesPrivateJar:
      MergeCookiePairsIntoJar(cookies);
      break;
    case kCookiesSystemStore:
      StoreCookiePairsInSystem(cookies);
      break;
    default:
      Com()->SetRequestHeader("Cookie", cookies);
  }
}

void HttpRequest::SetUserAgent(std::string_view value) {
  if (autoHeaders_ == 1) userAgentGiven_ = 1;
  Com()->SetRequestHeader("User-Agent", value);
}

// Without a value the Referer is the current URL; the next BeforeSend sends it.
void HttpRequest::SetReferer(std::optional<std::string_view> value) { pendingReferer_ = Text(value.value_or(url_)); }

void HttpRequest::SetOrigin(std::optional<std::string_view> value) {
  Com()->SetRequestHeader("Origin", value.value_or(url_));
}

void HttpRequest::SetAccept(std::string_view value) { Com()->SetRequestHeader("Accept", value); }

void HttpRequest::SetAcceptLanguage(std::string_view value) { Com()->SetRequestHeader("Accept-Language", value); }

void HttpRequest::SetContentType(std::string_view value) {
  if (autoHeaders_ == 1) contentTypeGiven_ = 1;
  Com()->SetRequestHeader("Content-Type", value);
}

void HttpRequest::MarkAjax() { Com()->SetRequestHeader("x-requested-with", "XMLHttpRequest"); }

void HttpRequest::SetForwardedAddress(std::string_view address) {
  // The same address is set under four header names.
  for (std::string_view name : {"X-Forwarded-For", "CLIENT_IP", "VIA", "REMOTE_ADDR"}) {
    Com()->SetRequestHeader(name, address);
  }
}

Text HttpRequest::CookieJar(std::optional<std::string_view> replacement) {
  if (cookieMode_ != kCookiesPrivateJar) return {};
  if (!replacement) return cookieJar_.Entries();
  // The replacement is echoed back as given.
  cookieJar_.Replace(*replacement);
  return Text(*replacement);
}

Text HttpRequest::JarCookie(std::string_view name, int withName) {
  if (cookieMode_ != kCookiesPrivateJar) return {};
  return cookieJar_.Value(name, withName == 1);
}

int HttpRequest::MergeCookiePairsIntoJar(std::string_view pairs) {
  if (cookieMode_ != kCookiesPrivateJar || pairs.empty()) return 0;
  return cookieJar_.TakePairs(pairs) ? 1 : 0;
}

int HttpRequest::RemoveJarCookies(std::string_view names) {
  if (cookieMode_ != kCookiesPrivateJar || names.empty()) return 0;
  return cookieJar_.Remove(names) ? 1 : 0;
}

template <typename SendOnce>
int HttpRequest::WithRetries(std::string_view method, std::string_view url, std::string_view cookies,
                             std::string_view headers, std::string_view proxy, int attempts, SendOnce send_once) {
  int status = 0;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    // Each attempt reopens and sets proxy, headers and cookies again, so each starts from a fresh
    // Open with the same inputs.
    if (!proxy.empty()) SetProxy(proxy, "", "");
    Open(method, url, 0);
    if (!headers.empty()) SetRequestHeaders(headers);
    if (!cookies.empty()) SetCookies(cookies);
    send_once();
    status = Status();
    // A status below 1, 504 or 407 retries, and any other ends the loop. Example: 3 attempts with
    // 504 then 200 stop after two and return 1; 0 attempts send nothing and return 0.
    if (status >= 1 && status != 504 && status != 407) break;
  }
  return (status == 200 || status == 301 || status == 302) ? 1 : 0;
}

int HttpRequest::GetWithRetries(std::string_view url, std::string_view cookies, std::string_view headers,
                                std::string_view proxy, int attempts) {
  return WithRetries("GET", url, cookies, headers, proxy, attempts, [this] { SendText(); });
}

int HttpRequest::PostTextWithRetries(std::string_view url, std::string_view body, std::string_view cookies,
                                     std::string_view headers, std::string_view proxy, int attempts) {
  return WithRetries("POST", url, cookies, headers, proxy, attempts, [this, body] { SendText(body); });
}

int HttpRequest::PostBytesWithRetries(std::string_view url, Bytes body, std::string_view cookies,
                                      std::string_view headers, std::string_view proxy, int attempts) {
  return WithRetries("POST", url, cookies, headers, proxy, attempts, [this, body] { SendBytes(body); });
}

}  // namespace http

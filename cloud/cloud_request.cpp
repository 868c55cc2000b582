/*
 * Builds and sends every cloud request. CloudRequest refuses early when no application id is set;
 * otherwise it resolves the target with PathAtService, applies any timeouts and the reply limits,
 * sets headers from the shared Settings() and sends either text or bytes. The reply status is kept
 * per thread for LastReplyStatus, and the "error" member of a reply that is not a success is read
 * into errorText through ReadReplyJson. Whether an absolute url belongs to the service decides
 * whether the session token and master key go with it.
 */
#include "cloud/cloud_request.h"

#include <cctype>

#include "text/text_encoding.h"
#include "cloud/cloud_settings.h"
#include "cloud/device_id.h"
#include "http/mime_types.h"
#include "json/json_document.h"
#include "platform/code_page.h"

namespace cloud {

namespace {

// An int, which needs no destructor when the thread ends.
thread_local int last_reply_status = 0;

text::ByteArray BytesOf(std::string_view text) { return text::ByteArray(text.begin(), text.end()); }

// A refusal is shaped like a service error reply, so callers that parse the body see code -1 and
// the message.
text::ByteArray RefusalReply(text::Text& errorText) {
  json::JsonDocument reply;
  reply.ResetAndParse(std::string_view("{}"), /*read=*/false);
  reply.SetIntegerAt(std::string_view("code"), -1);
  reply.SetStringAt(std::string_view("error"), AppIdMissingMessage());
  errorText = AppIdMissingMessage();
  return BytesOf(reply.ToText(std::string_view(""), /*pretty=*/false, /*escape=*/true));
}

// A path under this application's "/files/" area takes the MIME type of its last segment, e.g.
// ".../files/app1/x.png" looks up "x.png".
text::Text ContentTypeFor(std::string_view path, const text::Text& applicationId) {
  if (path.find("/files/" + applicationId + "/") == std::string_view::npos) return "application/json";
  return http::LookupMimeType(path.substr(path.rfind('/') + 1));
}

bool StartsWithCaseless(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only the text side is lowered, so `prefix` must already be in lower case.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool IsAbsoluteUrl(std::string_view url) {
  return StartsWithCaseless(url, "http://") || StartsWithCaseless(url, "https://");
}

// Where a request goes, and whether that is the service itself.
struct Target {
  text::Text url;
  bool atService;
};

// A relative path, or an absolute one under serverUrl, is rebuilt onto serverUrl; any other
// absolute url passes through unchanged and is marked as not at the service.
Target TargetOf(std::string_view path) {
  if (std::optional<text::Text> servicePath = PathAtService(path)) {
    return {Settings().serverUrl + *servicePath, true};
  }
  return {text::Text(path), false};
}

// `typedUrl` is the url whose file name sets the content type.
void SetCloudHeaders(http::HttpRequest& request, std::string_view typedUrl, bool atService, std::string_view rtk) {
  CloudSettings& settings = Settings();
  request.SetRequestHeader("X-Parse-Application-Id", settings.applicationId);
  request.SetRequestHeader("Content-Type", ContentTypeFor(typedUrl, settings.applicationId));
  // The session token and the master key go only to the service itself, never to a foreign
  // absolute url.
  if (atService) request.SetRequestHeader("X-Parse-Session-Token", settings.sessionToken);
  if (!rtk.empty()) request.SetRequestHeader("rtk", rtk);
  if (settings.version != 0) request.SetRequestHeader("ver", text::Decimal(settings.version));
  if (atService && !settings.masterKey.empty()) request.SetRequestHeader("X-Parse-Master-Key", settings.masterKey);
  if (!settings.appKey.empty()) request.SetRequestHeader("cid", settings.appKey);
  // Computed on the first request and cached in the shared settings, which every later request
  // reuses.
  if (settings.deviceId.empty()) settings.deviceId = ComputeDeviceId();
  request.SetRequestHeader("uuid", settings.deviceId);
}

text::Text ErrorMemberOf(const text::ByteArray& body) {
  json::JsonDocument reply;
  ReadReplyJson(body, reply);
  return reply.GetStringAt(std::string_view("error"));
}

}  // namespace

std::optional<text::Text> PathAtService(std::string_view url) {
  // A relative path is returned as it is, even when it has no leading slash.
  if (!IsAbsoluteUrl(url)) return text::Text(url);
  const std::string_view server = Settings().serverUrl;
  if (server.empty() || !url.starts_with(server)) return std::nullopt;
  const std::string_view path = url.substr(server.size());
  if (path.empty() || path.starts_with('/')) return text::Text(path);
  return std::nullopt;
}

int LastReplyStatus() { return last_reply_status; }

bool ReadReplyJson(const text::ByteArray& body, json::JsonDocument& reply) {
  const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
  reply.SetDepthLimit(kReplyDepth);
  return reply.ParseLooseKeys(text::Utf8BytesToText(bytes));
}

const text::Text& AppIdMissingMessage() {
  static const text::Text message = platform::Utf8ToCp936("[AppId]不能为空,请先调用[QXInit]进行初始化");
  return message;
}

text::ByteArray CloudRequest(std::string_view path, std::string_view method, std::string_view bodyText,
                             http::Bytes bodyBytes, bool& succeeded, text::Text& errorText, std::string_view rtk,
                             const RequestLimits& limits, std::string_view typedUrl) {
  // Reset first so that a refused request also reports 0.
  last_reply_status = 0;
  if (Settings().applicationId.empty()) {
    succeeded = false;
    return RefusalReply(errorText);
  }
  http::HttpRequest request;
  if (const std::optional<RequestTimeouts>& t = limits.timeouts) request.SetTimeouts(t->resolve, t->connect, t->send, t->receive);
  request.SetResponseLimits(limits.maxReplyBytes, limits.totalMs);
  request.SetAutoHeaders();
  // Passing 0 stops the client from ignoring certificate errors.
  if (Settings().checkCertificates) request.SetIgnoreCertificateErrors(0);
  const Target target = TargetOf(path);
  request.Open(method, target.url, 0);
  // When typedUrl is given, it chooses the content type while the request still goes to `path`.
  SetCloudHeaders(request, typedUrl.empty() ? path : typedUrl, target.atService, rtk);
  // Text takes precedence: bytes are sent only when bodyText is empty, even when both are empty.
  if (!bodyText.empty()) {
    request.SendText(bodyText);
  } else {
    request.SendBytes(bodyBytes);
  }
  text::ByteArray body = request.ResponseBody();
  const int status = request.Status();
  last_reply_status = status;
  succeeded = status >= 200 && status < 300;
  // Status 0 means no reply, so errorText is left as it was; e.g. a 404 with {"error":"x"} sets it
  // to "x", and a 500 with an HTML page sets it to "".
  if (status != 0 && !succeeded) errorText = ErrorMemberOf(body);
  return body;
}

}  // namespace cloud

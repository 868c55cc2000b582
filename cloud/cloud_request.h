// The one routine through which every request to the cloud service goes.
//
// CloudRequest sends `method` to Settings().serverUrl + path (plain
// concatenation, nothing escaped) synchronously on the calling thread. A
// path may also be an absolute address ("http://…", "https://…", as the
// service gives for files): one under serverUrl goes to serverUrl + its
// path, any other is used as it is and carries no master key and no session
// token, which belong to the service alone. The headers, in this order:
//   X-Parse-Application-Id, Content-Type (also for a GET),
//   X-Parse-Session-Token, rtk (when given), ver (when version is not 0),
//   X-Parse-Master-Key (when set), cid (when appKey is set), uuid.
// The content type is "application/json", except under "/files/" + the
// application id + "/", where it is the MIME type of the file name. A
// request that goes to another path than the url it is about (a file's
// delete, which the service takes at "/files/<stored name>") names that url
// as `typedUrl`, and the content type is that url's.
// A non-empty bodyText is sent as text; otherwise bodyBytes is sent, even
// when it is empty. The first request computes Settings().deviceId.
//
// Result: the reply body, owned by the caller, in every case. `succeeded` is
// always written: true for a status from 200 to 299. `errorText` is written
// only for a reply with another status (its top-level "error" text, "" when
// there is none) and for the refusal below; with no reply at all (status 0:
// no such host, refused, timed out, a reply past its limits) it keeps the
// caller's value and the body is empty. An empty application id sends nothing: the result is the JSON
// object {"code":-1,"error":<AppIdMissingMessage()>} and errorText that
// message. Nothing is shown, retried or thrown.
//
// Threads: any, one request at a time (CloudSettings has no lock).
#pragma once

#include <optional>
#include <string_view>

#include "text/text.h"
#include "http/http_request.h"
#include "json/json_document.h"

namespace cloud {

// Time limits of the exchange, in milliseconds.
struct RequestTimeouts {
  int resolve;
  int connect;
  int send;
  int receive;
};

// The largest reply bodies read. The service's objects and error replies
// are a few KB; a file is at most what the service takes in an upload (20 MB
// by the Parse Server's default), with room to spare.
inline constexpr std::int64_t kObjectReplyBytes = std::int64_t{1} << 20;
inline constexpr std::int64_t kFileReplyBytes = std::int64_t{64} << 20;

// What one request may cost at most. A reply past these limits is a failed
// exchange (status 0), never memory that grows with what the peer sends.
struct RequestLimits {
  std::optional<RequestTimeouts> timeouts;  // none: the HTTP client's own
  std::int64_t maxReplyBytes = kObjectReplyBytes;
  int totalMs = 0;  // the whole exchange; 0: only the timeouts
};

// A file's download: the HTTP client's timeouts and the file bound.
inline constexpr RequestLimits kFileDownloadLimits{std::nullopt, kFileReplyBytes, 0};

text::ByteArray CloudRequest(std::string_view path, std::string_view method, std::string_view bodyText,
                             http::Bytes bodyBytes, bool& succeeded, text::Text& errorText,
                             std::string_view rtk = {}, const RequestLimits& limits = {},
                             std::string_view typedUrl = {});

// The status of the reply to the calling thread's last CloudRequest; 0 when
// that got no reply or sent nothing. For a caller that tells a person what
// came back when the reply carries no error text (a proxy's HTML page).
int LastReplyStatus();

// A reply body read as JSON text: UTF-8 decoded to code page 936 and read
// (loosely, as the service's replies are) into `reply`, nested at most
// kReplyDepth deep. False when it is no such JSON text; `reply` is then
// empty. Reading costs memory in proportion to the body.
bool ReadReplyJson(const text::ByteArray& body, json::JsonDocument& reply);
inline constexpr int kReplyDepth = 128;

// The path after serverUrl that `url` names: a relative url itself, an
// absolute one that is serverUrl followed by "/" or by nothing the rest;
// nothing for an absolute url elsewhere.
std::optional<text::Text> PathAtService(std::string_view url);

// "[AppId]不能为空,请先调用[QXInit]进行初始化" in code page 936.
const text::Text& AppIdMissingMessage();

}  // namespace cloud

/*
 * Moves files to and from the cloud service. A CloudFile holds a name, bytes and, once uploaded, a
 * url, and its methods send requests through CloudRequest. Upload posts the bytes under the
 * percent-encoded name and takes the url from the JSON reply. GetData downloads through that url
 * when no bytes are held, and Delete turns the url into the path the service deletes at.
 */
#include "cloud/cloud_file.h"

#include <algorithm>
#include <optional>

#include "cloud/cloud_request.h"
#include "cloud/cloud_settings.h"
#include "json/json_document.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace cloud {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsKeptAsIs(unsigned char c) {
  return c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Error texts are code page 936, so each UTF-8 message is converted.
text::Text Message(const char* utf8) { return platform::Utf8ToCp936(utf8); }

// The service keeps a file at "/files/<application id>/<stored name>" but
// deletes it at "/files/<stored name>"; any other url is deleted as it is.
text::Text DeleteTargetOf(const text::Text& url) {
  const std::optional<text::Text> path = PathAtService(url);
  const text::Text folder = "/files/" + Settings().applicationId + "/";
  if (!path || !path->starts_with(folder)) return url;
  const std::string_view storedName = std::string_view(*path).substr(folder.size());
  if (storedName.empty() || storedName.find('/') != std::string_view::npos) return url;
  return "/files/" + text::Text(storedName);
}

}  // namespace

text::Text PercentEncode(std::string_view text) {
  text::Text encoded;
  // Bytes are tested after conversion to UTF-8, so a space becomes "%20" and a Chinese character
  // of three UTF-8 bytes becomes nine characters.
  for (unsigned char c : platform::Cp936ToUtf8(text)) {
    if (IsKeptAsIs(c)) {
      encoded += char(c);
    } else {
      encoded += '%';
      encoded += kHexDigits[c >> 4];
      encoded += kHexDigits[c & 15];
    }
  }
  return encoded;
}

// Escaped bytes are UTF-8, as PercentEncode writes them; the bytes around
// them are the text's own, code page 936 already.
text::Text PercentDecode(std::string_view text) {
  text::Text decoded;
  std::string escaped;  // the run of escaped bytes being gathered
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" not followed by two hex digits is kept as a plain byte. Escaped bytes are gathered and
    // converted as one run, because one UTF-8 character spans several escapes: "%41%42c" gives
    // "AB", then "c".
    const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low >= 0) {
      escaped += char(high * 16 + low);
      i += 2;
      continue;
    }
    decoded += platform::Utf8ToCp936(escaped);
    escaped.clear();
    decoded += text[i];
  }
  return decoded + platform::Utf8ToCp936(escaped);
}

bool CloudFile::LoadFromFile(text::Text& path) {
  const std::optional<std::string> content = platform::ReadWholeFile(platform::Cp936ToUtf8(path));
  data_ = content ? text::ByteArray(content->begin(), content->end()) : text::ByteArray();
  // The read already used the path as given; the caller's text is changed only after it.
  std::replace(path.begin(), path.end(), '/', '\\');
  const size_t slash = path.rfind('\\');
  name_ = slash == text::Text::npos ? text::Text() : path.substr(slash + 1);
  return !data_.empty();
}

bool CloudFile::SetData(std::string_view name, text::ByteArray bytes) {
  name_ = name;
  data_ = std::move(bytes);
  return !name_.empty() && !data_.empty();
}

bool CloudFile::SetUrl(std::string_view url) {
  url_ = url;
  return !url_.empty();
}

text::ByteArray CloudFile::GetData(text::Text& errorText) {
  // Held bytes win even when a url is set. A download is returned but not stored, so each call
  // downloads again.
  if (!data_.empty()) return data_;
  if (url_.empty()) {
    errorText = Message("文件不存在");
    return {};
  }
  bool succeeded = false;
  text::Text serviceError;
  text::ByteArray body = CloudRequest(url_, "GET", "", {}, succeeded, serviceError, {}, kFileDownloadLimits);
  if (succeeded) return body;
  errorText = serviceError.empty() ? Message("文件下载失败") : serviceError;
  return {};
}

bool CloudFile::Upload(text::Text& errorText) {
  if (!url_.empty()) return true;
  bool succeeded = false;
  const text::ByteArray body =
      CloudRequest("/files/" + PercentEncode(name_), "POST", "", data_, succeeded, errorText);
  if (!succeeded) return false;
  json::JsonDocument reply;
  reply.SetDepthLimit(kReplyDepth);
  reply.ResetAndParse(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), /*read=*/true);
  url_ = reply.GetStringAt(std::string_view("url"));
  // An empty url_ here means the reply gave none, and a later Upload sends the file again.
  if (url_.empty()) {
    errorText = Message("上传回复中没有文件地址");
    return false;
  }
  if (name_.empty()) name_ = reply.GetStringAt(std::string_view("name"));
  return true;
}

bool CloudFile::Delete(text::Text& errorText) {
  if (url_.empty()) {
    errorText = Message("文件还未上传");
    return false;
  }
  bool succeeded = false;
  CloudRequest(DeleteTargetOf(url_), "DELETE", "", {}, succeeded, errorText, "", {}, url_);
  return succeeded;
}

}  // namespace cloud

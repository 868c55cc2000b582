// A file held by the cloud service under "/files/": filled from a local
// file or from bytes, uploaded, downloaded through its url and deleted.
// CloudObject::SetFile refers to it from an object.
//
// The url is the file's address as the service gave it: this service
// answers an absolute url under the server URL
// ("http://127.0.0.1:1337/files/10001/<stored name>"); requests go to its
// path after the server URL (cloud_request.h), any other absolute url is used
// as it is, and a relative url is a path after the server URL.
//
// Contract: names, urls and error texts are code page 936; the bytes are the
// file's content. A copy copies the url, the name and the bytes. Requests
// are synchronous on the calling thread; a file is used by one thread at a
// time. Failures are false or empty bytes with a reason in errorText;
// Upload and Delete, as CloudRequest, leave it as it was when the exchange
// got no reply at all.
#pragma once

#include <string_view>

#include "text/text.h"

namespace cloud {

class CloudFile {
 public:
  // Reads the file at `path` (code page 936, as every text here); every "/"
  // of `path` then becomes "\" (the caller's text too) and the name is the
  // text after the last "\" ("" when there is none). True when the file has
  // content; a file that cannot be read leaves the data empty and the name
  // set.
  bool LoadFromFile(text::Text& path);
  // True when both the name and the bytes are non-empty; stored either way.
  bool SetData(std::string_view name, text::ByteArray bytes);
  // True when the url is non-empty.
  bool SetUrl(std::string_view url);

  // The held bytes when there are any; otherwise the download of the url
  // (not kept), empty with errorText on a failed download: the service's
  // "error" text, or "文件下载失败" when it gave none (or no reply). Neither bytes nor url:
  // empty, "文件不存在".
  text::ByteArray GetData(text::Text& errorText);
  // POST "/files/" + PercentEncode(name) with the bytes; on success the url
  // (and the name, when it was "") come from the reply. A file with a url
  // counts as uploaded and sends nothing. A 2xx reply without a url is a
  // failure, "上传回复中没有文件地址", and leaves the url "" for another try.
  bool Upload(text::Text& errorText);
  // DELETE of the file; the url is kept. A url of the form
  // "/files/<application id>/<stored name>" at the service is deleted as
  // "/files/<stored name>", the form the service takes; it needs the master
  // key (QXInit). No url: "文件还未上传".
  bool Delete(text::Text& errorText);

  text::Text GetUrl() const { return url_; }
  const text::Text& GetName() const { return name_; }

 private:
  text::Text url_;
  text::Text name_;
  text::ByteArray data_;
};

// `text` converted to UTF-8, every byte other than "-", ".", digits and
// ASCII letters written as "%" and two uppercase hex digits.
text::Text PercentEncode(std::string_view text);

// The reverse for a url segment: each run of "%" and two hex digits (either
// case) gives its bytes, which are UTF-8, converted to code page 936; every
// other byte stays as it is (a url kept as code page 936 text).
text::Text PercentDecode(std::string_view text);

}  // namespace cloud

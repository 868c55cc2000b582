// A reply body of the cloud service as the client takes it: UTF-8 bytes
// decoded to code page 936, then read with loose keys into a cloud object
// (the road of the remote configuration, with the lookups by path that follow
// it) and into a document for its "error" member (the road of a failed
// request). Beyond crashes: a number read by path is never a not-a-number,
// and a clone sees what the object sees.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "text/text_encoding.h"
#include "cloud/cloud_object.h"
#include "fuzz/fuzz_check.h"
#include "json/json_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const text::Text text = text::Utf8BytesToText(std::string_view(reinterpret_cast<const char*>(data), size));

  cloud::CloudObject config;
  config.LoadJsonText(text);
  std::unique_ptr<cloud::CloudObject> clone = config.Clone();
  const double version = clone->GetNumber("params.qxtxt.ver");
  FUZZ_CHECK(!std::isnan(version));
  FUZZ_CHECK(config.GetNumber("params.qxtxt.ver") == version);
  FUZZ_CHECK(config.GetText("params.qxtxt.url") == clone->GetText("params.qxtxt.url"));
  clone->GetBool("params.qxtxt.update");
  clone->GetText("params.qxtxt.log");
  config.Data().ToText(std::string_view(""), /*pretty=*/false, /*escape=*/true);

  json::JsonDocument reply;
  reply.ParseLooseKeys(text);
  reply.GetStringAt(std::string_view("error"));
  return 0;
}

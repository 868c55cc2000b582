/*
 * Helpers that speak to the test Parse Server directly through http::HttpRequest, apart from the
 * cloud settings, so a test can set and inspect the service whatever the client under test is
 * doing. Send is the one path every helper takes: it opens the URL, adds the application id and
 * JSON content type, and the master key when asked, then returns the status with the reply read as
 * UTF-8. The configuration helpers PUT /config with the master key, and the /__requests endpoints
 * list and forget what the server has recorded.
 */
#include "tests/cloud/cloud_service.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "text/text_encoding.h"
#include "http/http_request.h"
#include "json/json_document.h"

namespace cloud_test {

namespace {

struct Exchange {
  int status = 0;
  std::string body;  // UTF-8
};

Exchange Send(std::string_view method, std::string_view path, std::string_view body = {},
              bool with_master_key = false, std::string_view server = kServiceUrl) {
  http::HttpRequest request;
  // Bounded timeouts, so a server that is not running makes Send return instead of holding the
  // test.
  request.SetTimeouts(2000, 2000, 5000, 5000);
  request.Open(method, std::string(server) + std::string(path));
  request.SetRequestHeader("X-Parse-Application-Id", kApplicationId);
  request.SetRequestHeader("Content-Type", "application/json");
  if (with_master_key) request.SetRequestHeader("X-Parse-Master-Key", MasterKey());
  request.SendBytes(http::Bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
  const text::ByteArray reply = request.ResponseBody();
  return {request.Status(), std::string(reply.begin(), reply.end())};
}

const char kNotRunning[] =
    "the cloud service does not answer on 127.0.0.1:1337; ctest starts it (fixture CloudService), "
    "by hand: scripts/setup --tests && scripts/cloud-service start";
const char kDefaultsNotRunning[] =
    " does not answer; ctest starts it (fixture CloudServiceDefaults), "
    "by hand: scripts/cloud-service start --port 1338 --defaults";

}  // namespace

std::string MasterKey() {
  const char* key = std::getenv("QXTXT_PARSE_MASTER_KEY");
  // A nonempty QXTXT_PARSE_MASTER_KEY in the environment wins; an unset or empty one falls back to
  // the compiled QXTXT_TEST_MASTER_KEY.
  return key != nullptr && *key != '\0' ? key : QXTXT_TEST_MASTER_KEY;
}

void RequireService(std::string_view url) {
  // The two servers get different hints, since different fixtures and commands start them.
  if (url == kServiceUrl) {
    ASSERT_EQ(Send("GET", "/health").status, 200) << kNotRunning;
  } else {
    ASSERT_EQ(Send("GET", "/health", {}, false, url).status, 200) << url << kDefaultsNotRunning;
  }
}

void SetServiceConfig(std::string_view params_json) {
  // The caller's object is wrapped as the params member: {"qxtxt":{}} goes out as
  // {"params":{"qxtxt":{}}}.
  const Exchange reply = Send("PUT", "/config", "{\"params\":" + std::string(params_json) + "}", true);
  ASSERT_EQ(reply.status, 200) << kNotRunning << "\n" << reply.body;
}

void ResetServiceConfig() { SetServiceConfig(R"({"qxtxt":{}})"); }

std::vector<ReceivedRequest> ReceivedRequests() {
  const Exchange reply = Send("GET", "/__requests");
  EXPECT_EQ(reply.status, 200) << kNotRunning;
  json::JsonDocument list;
  list.ParseLooseKeys(text::Utf8BytesToText(reply.body));
  std::vector<ReceivedRequest> requests;
  std::vector<json::JsonDocument> entries;
  list.ChildrenAt(std::string_view(""), entries);
  for (json::JsonDocument& entry : entries) {
    // Each entry of the list gives its method, target and headers; each header is a two-element
    // array read as [0] name and [1] value.
    ReceivedRequest request{entry.GetStringAt(std::string_view("method")),
                            entry.GetStringAt(std::string_view("target")), {}};
    std::vector<json::JsonDocument> headers;
    entry.ChildrenAt(std::string_view("headers"), headers);
    for (json::JsonDocument& header : headers) {
      request.headers.emplace_back(header.GetStringAt(std::string_view("[0]")),
                                   header.GetStringAt(std::string_view("[1]")));
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

// The status is not checked; a server that is not running shows up in the next ReceivedRequests
// call instead.
void ForgetReceivedRequests() { Send("DELETE", "/__requests"); }

}  // namespace cloud_test

/*
 * Tests cloud::CloudRequest and the settings it reads against a local TestServer. Each fixture
 * test starts from released settings with a fixed device id, points QXInit at the server, then
 * checks both what the server recorded and what CloudRequest handed back through its
 * out-parameters and return value. Request gathers those three outputs into a Sent, whose defaults
 * show which ones CloudRequest overwrote. CloudHeaders narrows the recorded header lines to the
 * cloud headers, so their order and values compare the same over either HTTP stack. The last tests
 * cover PathAtService, the caching of the device id and the defaults of QXInit.
 */
#include "cloud/cloud_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "cloud/cloud_settings.h"
#include "json/json_document.h"
#include "platform/code_page.h"
#include "qxtxt/build_config.h"
#include "tests/cloud/fake_device_facts.h"
#include "tests/http/test_server.h"

namespace {

using http_test::Response;
using http_test::TestServer;

// Stored as the device id in SetUp, so the uuid header each request carries is known in advance.
constexpr char kDeviceId[] = "0123456789abcdef0123456789abcdef";

// The defaults are not what CloudRequest sets, so a test can tell whether it wrote them: the
// no-server test, for one, still sees "kept" in errorText.
struct Sent {
  bool succeeded = true;
  text::Text errorText = "kept";
  text::ByteArray body;
};

std::string AsString(const text::ByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Views the characters as unsigned bytes, so embedded NULs and high bytes reach the request as
// written (see the "\0\xFF" upload below).
http::Bytes AsBytes(std::string_view text) {
  return http::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

class CloudRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Released first so that no test inherits the application id, keys or server of the test
    // before it; the device id is then set again.
    cloud::ReleaseSettings();
    cloud::Settings().deviceId = kDeviceId;
  }
  // Released again so the plain TEST(QXInit) test, which has no fixture, starts without this
  // fixture's settings.
  void TearDown() override { cloud::ReleaseSettings(); }

  // Settings aimed at `server`.
  static void Init(const TestServer& server, int version = 1, std::string_view masterKey = "",
                   std::string_view appKey = "qxtxt") {
    // Arguments in QXInit's order: application id, master key, version, app key and server URL;
    // server.Url("") is the server's base URL with no path.
    cloud::QXInit("10001", masterKey, version, appKey, server.Url(""));
  }

  static Sent Request(std::string_view path, std::string_view method = "GET", std::string_view bodyText = "",
                      std::string_view bodyBytes = "", std::string_view rtk = "") {
    Sent sent;
    // Both body forms are always passed; the test on text bodies shows which one CloudRequest
    // sends when both are given.
    sent.body = cloud::CloudRequest(path, method, bodyText, AsBytes(bodyBytes), sent.succeeded, sent.errorText, rtk);
    return sent;
  }
};

// The cloud headers a request carried, in arrival order, as "Name: value"
// with the value as HTTP reads it: the spaces around a value are no part of
// it (an empty one goes out as "Name:" over libcurl, "Name: " over WinHTTP).
std::vector<std::string> CloudHeaders(const http_test::RecordedRequest& request) {
  // Lower-case names, compared against the lower-cased name of each line, since HTTP header names
  // ignore case; the spelling as sent is kept in the result.
  static const std::vector<std::string> kCloudNames = {"x-parse-application-id", "content-type", "x-parse-session-token",
                                                       "rtk", "ver", "x-parse-master-key", "cid", "uuid"};
  std::vector<std::string> found;
  for (const std::string& line : request.header_lines) {
    std::string name = line.substr(0, line.find(':'));
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(kCloudNames.begin(), kCloudNames.end(), lower) == kCloudNames.end()) continue;
    // The value starts after the colon, with surrounding spaces and tabs trimmed:
    // "X-Parse-Session-Token:" and "X-Parse-Session-Token: " both give an empty value, put back as
    // "X-Parse-Session-Token: ".
    std::string value = line.substr(name.size() + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    // For an all-blank value, the erase above has already emptied it, and find_last_not_of then
    // gives npos, so npos + 1 is 0 and the string stays empty.
    value.erase(value.find_last_not_of(" \t") + 1);
    found.push_back(name + ": " + value);
  }
  return found;
}

// Without an application id, no connection is made and the reply is built locally: failure, a
// fixed error text in code page 936, and a JSON body holding code -1 and that text.
TEST_F(CloudRequestTest, EmptyApplicationIdIsRefusedWithoutTraffic) {
  TestServer server([](const auto&) { return http_test::Reply{Response(200, "OK")}; });
  cloud::QXInit("", "", 1, "qxtxt", server.Url(""));
  const Sent sent = Request("/config");
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(sent.succeeded);
  EXPECT_EQ(sent.errorText, platform::Utf8ToCp936("[AppId]不能为空,请先调用[QXInit]进行初始化"));
  json::JsonDocument reply;
  ASSERT_TRUE(reply.ParseLooseKeys(AsString(sent.body)));
  std::vector<std::string> keys;
  // An empty path names the root object, so keys lists its members in their order.
  reply.KeysAt(std::string_view(""), keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "error"}));
  EXPECT_EQ(reply.GetIntegerAt(std::string_view("code")), -1);
  EXPECT_EQ(reply.GetStringAt(std::string_view("error")), sent.errorText);
  EXPECT_EQ(AsString(sent.body), "{\"code\":-1,\"error\":\"" + sent.errorText + "\"}")
      << "the JSON text in code page 936, no spaces";
}

// Application-Id, Content-Type, an empty Session-Token and uuid go with every request; rtk only
// with a token, ver only for a nonzero version, Master-Key only with a key, cid only with an app
// key, always in the order of the table.
TEST_F(CloudRequestTest, EightHeadersInOrderAndOnlyWhenTheyApply) {
  struct Case {
    int version;
    const char* masterKey;
    const char* appKey;
    const char* rtk;
    std::vector<std::string> expected;
  } cases[] = {
      {1, "", "qxtxt", "",
       {"X-Parse-Application-Id: 10001", "Content-Type: application/json", "X-Parse-Session-Token: ", "ver: 1",
        "cid: qxtxt", std::string("uuid: ") + kDeviceId}},
      {0, "", "", "",
       {"X-Parse-Application-Id: 10001", "Content-Type: application/json", "X-Parse-Session-Token: ",
        std::string("uuid: ") + kDeviceId}},
      {7, "mk", "app", "token",
       {"X-Parse-Application-Id: 10001", "Content-Type: application/json", "X-Parse-Session-Token: ", "rtk: token",
        "ver: 7", "X-Parse-Master-Key: mk", "cid: app", std::string("uuid: ") + kDeviceId}},
  };
  for (const Case& c : cases) {
    // A new server in each case, so Requests() holds only that case's one request.
    TestServer server([](const auto&) { return http_test::Reply{Response(200, "OK", {}, "{}")}; });
    Init(server, c.version, c.masterKey, c.appKey);
    Request("/config", "GET", "", "", c.rtk);
    ASSERT_EQ(server.Requests().size(), 1u);
    const http_test::RecordedRequest request = server.Requests()[0];
    EXPECT_EQ(request.request_line, "GET /config HTTP/1.1");
    EXPECT_EQ(CloudHeaders(request), c.expected) << "version " << c.version << ", master key " << c.masterKey;
    EXPECT_EQ(request.Value("User-Agent"), http::kDefaultUserAgent);
  }
}

// Only paths under /files/ followed by the own application id take a type from the file's
// extension; files of application 10002, /config and a path that merely contains "files/10001"
// stay application/json.
TEST_F(CloudRequestTest, ContentTypeOfFilesOfTheOwnApplication) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/files/10001/x.png", "image/png"},
      {"/files/10001/a/b.txt", "text/plain"},
      {"/files/10002/x.png", "application/json"},
      {"/config", "application/json"},
      {"/classes/files/10001", "application/json"},
  };
  TestServer server([](const auto&) { return http_test::Reply{Response(200, "OK")}; });
  Init(server);
  // One server for every case; requests are recorded in sending order, so index i below matches
  // case i.
  for (const Case& c : cases) Request(c.path, "POST", "", "bytes");
  ASSERT_EQ(server.Requests().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Values returns every Content-Type header, so a duplicated header would fail as well as a
    // wrong one.
    EXPECT_EQ(server.Requests()[i].Values("Content-Type"), std::vector<std::string>{cases[i].type}) << cases[i].path;
  }
}

// A text body is sent in place of the bytes when both are given; bytes go out only with an empty
// text, and a GET carries an empty body.
TEST_F(CloudRequestTest, TextBodyBeforeBytesAndAnEmptyBodyForGet) {
  TestServer server([](const auto&) { return http_test::Reply{Response(201, "Created")}; });
  Init(server);
  Request("/classes/Score", "POST", "{\"points\":10}", "ignored");
  Request("/files/10001/a.bin", "POST", "", std::string("\0\xFF", 2));
  Request("/config", "GET");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].body, "{\"points\":10}");
  EXPECT_EQ(requests[1].body, std::string("\0\xFF", 2));
  EXPECT_EQ(requests[2].Method(), "GET");
  EXPECT_EQ(requests[2].body, "");
}

// Status 200 to 299 means success and leaves errorText alone; any other status fails and takes
// errorText from a string "error" member, or empty when the body is no JSON or the member no
// string. The body comes back unchanged either way.
TEST_F(CloudRequestTest, StatusDecidesSuccessAndErrorTextComesFromTheReply) {
  struct Case {
    int status;
    const char* body;
    bool succeeded;
    std::string errorText;
  } cases[] = {
      {200, "{}", true, "kept"},
      {299, "", true, "kept"},
      {300, "{\"error\":\"many\"}", false, "many"},
      {404, "{\"code\":101,\"error\":\"Object not found.\"}", false, "Object not found."},
      {500, "<html><body>Internal error</body></html>", false, ""},
      {403, "{\"error\":42}", false, ""},
      {400, "{\"error\":\"\xE4\xB8\xAD\xE6\x96\x87\"}", false, platform::Utf8ToCp936("中文")},
  };
  for (const Case& c : cases) {
    // Captures c by reference, which holds because the server is destroyed at the end of the same
    // iteration.
    TestServer server([&](const auto&) { return http_test::Reply{Response(c.status, "Reason", {}, c.body)}; });
    Init(server);
    const Sent sent = Request("/classes/Score/x");
    EXPECT_EQ(sent.succeeded, c.succeeded) << c.status;
    EXPECT_EQ(sent.errorText, c.errorText) << c.status;
    EXPECT_EQ(AsString(sent.body), c.body) << c.status;
  }
}

TEST_F(CloudRequestTest, NoServerGivesStatusZeroAndKeepsTheErrorText) {
  int port;
  {
    // The server is destroyed when this block closes, so its port names a place where nothing
    // listens any more.
    TestServer closed([](const auto&) { return http_test::Reply{}; });
    port = closed.Port();
  }
  cloud::QXInit("10001", "", 1, "qxtxt", "http://127.0.0.1:" + std::to_string(port));
  const Sent sent = Request("/config");
  // A failed connection sets only the success flag: errorText keeps its earlier value and the body
  // is empty.
  EXPECT_FALSE(sent.succeeded);
  EXPECT_EQ(sent.errorText, "kept");
  EXPECT_TRUE(sent.body.empty());
}

TEST_F(CloudRequestTest, DeviceIdIsComputedOnceAndSentEveryTime) {
  cloud_test::FakeDeviceFacts machine;
  machine.drives = {{0, "SERIAL"}};
  // Cleared so that the first request has to compute the id from the fake machine.
  cloud::Settings().deviceId.clear();
  TestServer server([](const auto&) { return http_test::Reply{Response(200, "OK")}; });
  Init(server);
  Request("/config");
  const int queries_after_first = machine.queries;
  Request("/config");
  // queries counts DriveSerial calls, so an unchanged count shows the second request reused the id
  // stored in Settings().deviceId.
  EXPECT_EQ(machine.queries, queries_after_first);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Value("uuid"), cloud::ComputeDeviceId(machine));
  EXPECT_EQ(requests[1].Value("uuid"), requests[0].Value("uuid"));
  EXPECT_EQ(cloud::Settings().deviceId, requests[0].Value("uuid"));
}

TEST_F(CloudRequestTest, AnAbsoluteUrlUnderTheServerNamesAPathThere) {
  // No server answers here; PathAtService only compares URLs against this server URL.
  cloud::QXInit("10001", "", 0, "", "http://127.0.0.1:1337");
  struct Case {
    const char* url;
    std::optional<std::string> path;
  } cases[] = {
      {"/files/10001/a%20b.txt", "/files/10001/a%20b.txt"},
      {"files/x", "files/x"},
      {"http://127.0.0.1:1337/files/10001/a%20b.txt", "/files/10001/a%20b.txt"},
      {"http://127.0.0.1:1337/", "/"},
      {"http://127.0.0.1:1337", ""},
      {"http://127.0.0.1:13370/files/x", std::nullopt},
      {"https://127.0.0.1:1337/files/x", std::nullopt},
      {"HTTP://files.example/x", std::nullopt},
      {"https://files.example/10001/x.txt", std::nullopt},
  };
  // Relative URLs come back as they are; an absolute one with the scheme, host and port of the
  // server gives its remainder, which may be empty, and any other gives nullopt.
  for (const Case& c : cases) EXPECT_EQ(cloud::PathAtService(c.url), c.path) << c.url;
}

TEST_F(CloudRequestTest, AnotherHostGetsNoMasterKeyAndNoSessionToken) {
  TestServer service([](const auto&) { return http_test::Reply{Response(200, "OK")}; });
  TestServer elsewhere([](const auto&) { return http_test::Reply{Response(200, "OK", {}, "file")}; });
  // Only the service gets the master key; elsewhere's request below still carries the application
  // id.
  Init(service, 1, "mk");
  Request(service.Url("/files/10001/x.txt"));
  const Sent sent = Request(elsewhere.Url("/x.txt"));
  ASSERT_EQ(service.Requests().size(), 1u);
  EXPECT_EQ(service.Requests()[0].Target(), "/files/10001/x.txt");
  EXPECT_EQ(service.Requests()[0].Value("X-Parse-Master-Key"), "mk");
  ASSERT_EQ(elsewhere.Requests().size(), 1u);
  EXPECT_EQ(elsewhere.Requests()[0].Target(), "/x.txt");
  EXPECT_FALSE(elsewhere.Requests()[0].Has("X-Parse-Master-Key"));
  EXPECT_FALSE(elsewhere.Requests()[0].Has("X-Parse-Session-Token"));
  EXPECT_EQ(elsewhere.Requests()[0].Value("X-Parse-Application-Id"), "10001");
  EXPECT_EQ(AsString(sent.body), "file");
}

// A bare QXInit resets master key, version and app key to their defaults and takes the server URL
// from build_config::kCloudHost, but leaves the device id as it was.
TEST(QXInit, ServerUrlGivenOrFromTheDefaultCloudHost) {
  cloud::Settings().deviceId = "kept";
  cloud::QXInit("10001", "mk", 3, "qxtxt", "http://example.test:8080");
  EXPECT_EQ(cloud::Settings().serverUrl, "http://example.test:8080");
  EXPECT_EQ(cloud::Settings().masterKey, "mk");
  EXPECT_EQ(cloud::Settings().version, 3);
  cloud::QXInit("10002");
  EXPECT_EQ(cloud::Settings().applicationId, "10002");
  EXPECT_EQ(cloud::Settings().masterKey, "");
  EXPECT_EQ(cloud::Settings().version, 0);
  EXPECT_EQ(cloud::Settings().appKey, "");
  EXPECT_EQ(cloud::Settings().serverUrl, cloud::ServerUrlOfHost(build_config::kCloudHost));
  EXPECT_EQ(cloud::Settings().deviceId, "kept");
  // A host that cannot be resolved yields an empty host with the port 1337.
  EXPECT_EQ(cloud::ServerUrlOfHost("no-such-host.invalid"), "http://:1337");
  cloud::ReleaseSettings();
}

}  // namespace

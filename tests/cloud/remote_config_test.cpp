// The configuration fetch against servers that misbehave; the real service's
// answers are in remote_config_service_test.cpp.
#include "cloud/remote_config.h"

#include <gtest/gtest.h>

#include "cloud/cloud_settings.h"
#include "tests/http/test_server.h"

namespace {

using http_test::Response;
using http_test::TestServer;

// The fetched configuration of a server that answers `raw` (or nothing).
std::unique_ptr<cloud::CloudObject> FetchFrom(http_test::Reply reply) {
  TestServer server([&](const auto&) { return reply; });
  cloud::QXInit("10001", "", 1, "qxtxt", server.Url(""));
  cloud::Settings().deviceId = "0123456789abcdef0123456789abcdef";
  return cloud::FetchRemoteConfig();
}

void ExpectDefaults(cloud::CloudObject& config) {
  EXPECT_EQ(config.GetNumber("params.qxtxt.ver"), 0);
  EXPECT_FALSE(config.GetBool("params.qxtxt.dweb"));
  EXPECT_EQ(config.GetText("params.qxtxt.down"), "");
  EXPECT_EQ(config.GetText("params.qxtxt.fb"), "");
}

TEST(FetchRemoteConfig, ReadsOnlyTheOwnBranchWithItsKinds) {
  const char* body =
      R"({"params":{"qxtxt":{"ver":2,"dweb":1,"adtxt":5,"fb":"http://127.0.0.1/fb"},)"
      R"("other":{"ver":9,"down":"x"}},"masterKeyOnly":{}})";
  auto config = FetchFrom({Response(200, "OK", {{"Content-Type", "application/json"}}, body)});
  EXPECT_EQ(config->GetNumber("params.qxtxt.ver"), 2);
  EXPECT_FALSE(config->GetBool("params.qxtxt.dweb"));
  EXPECT_EQ(config->GetText("params.qxtxt.down"), "");
  EXPECT_EQ(config->GetText("params.qxtxt.adtxt"), "");
  EXPECT_EQ(config->GetText("params.qxtxt.fb"), "http://127.0.0.1/fb");
}

TEST(FetchRemoteConfig, FailuresLeaveEveryKeyAtItsDefault) {
  struct Case {
    const char* name;
    http_test::Reply reply;
  } cases[] = {
      {"an HTML error page", {Response(500, "Internal Server Error", {}, "<html>oops</html>")}},
      {"an error reply", {Response(403, "Forbidden", {}, R"({"error":"unauthorized"})")}},
      {"a connection closed without an answer", {""}},
      // What a hostile or broken service might send: bounded in bytes, time
      // and nesting, each read as no configuration at all.
      {"an endless body", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"params\":", 0, 1, 0, std::string(65536, '[')}},
      {"a valid configuration past the size limit",
       {Response(200, "OK", {}, R"({"params":{"qxtxt":{"ver":2}},"pad":")" + std::string(300 << 10, 'x') + R"("})")}},
      {"a body that trickles in", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"params\":", 0, 1, 200, " "}},
      {"nesting past the depth limit",
       {Response(200, "OK", {}, R"({"params":{"qxtxt":{"ver":2,"x":)" + std::string(200, '[') + std::string(200, ']') + "}}}")}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = FetchFrom(c.reply);
    ExpectDefaults(*config);
  }
}

TEST(FetchRemoteConfig, NestingWithinTheLimitIsRead) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  auto config = FetchFrom({Response(200, "OK", {}, R"({"params":{"qxtxt":{"ver":2,"x":)" + deep + "}}}")});
  EXPECT_EQ(config->GetNumber("params.qxtxt.ver"), 2);
}

TEST(FetchRemoteConfig, NoServerLeavesEveryKeyAtItsDefault) {
  int port;
  {
    TestServer closed([](const auto&) { return http_test::Reply{}; });
    port = closed.Port();
  }
  cloud::QXInit("10001", "", 1, "qxtxt", "http://127.0.0.1:" + std::to_string(port));
  auto config = cloud::FetchRemoteConfig();
  ExpectDefaults(*config);
}

// A server that takes the connection and never answers must not hold the
// window for long: the fetch gives up after its receive limit.
TEST(FetchRemoteConfig, SilentServerIsGivenUpOn) {
  auto config = FetchFrom({Response(200, "OK", {}, R"({"params":{"qxtxt":{"ver":2}}})"), 20000});
  ExpectDefaults(*config);
}

}  // namespace

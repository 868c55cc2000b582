// The configuration as the real Parse Server gives it (fixture CloudService).
#include <gtest/gtest.h>

#include "cloud/cloud_request.h"
#include "cloud/cloud_settings.h"
#include "cloud/remote_config.h"
#include "platform/code_page.h"
#include "tests/cloud/cloud_service.h"

namespace {

using namespace cloud_test;

// The configuration tests against the running service, which must be up before the settings are
// touched.
class RemoteConfigService : public ::testing::Test {
 protected:
  void SetUp() override {
    RequireService();
    cloud::ReleaseSettings();
    cloud::QXInit(kApplicationId, "", 1, "qxtxt", kServiceUrl);
  }
  void TearDown() override {
    // Empties the tool's branch again so that later programs using the service see no update.
    ResetServiceConfig();
    cloud::ReleaseSettings();
  }
};

// Values are read by dotted paths under params.qxtxt; Chinese texts arrive in code page 936, and
// the branch "other" is set beside it untouched.
TEST_F(RemoteConfigService, FetchedAndReadByPath) {
  SetServiceConfig(R"({"qxtxt":{"ver":2,"dweb":true,"down":"http://127.0.0.1/new.exe",)"
                   R"("upmsg":"1. 更快的合并\n2. 修正","adtxt":"穹溪出品","adurl":"http://127.0.0.1/ad",)"
                   R"("fb":"http://127.0.0.1/fb"},"other":{"ver":9}})");
  auto config = cloud::FetchRemoteConfig();
  EXPECT_EQ(config->GetNumber("params.qxtxt.ver"), 2);
  EXPECT_TRUE(config->GetBool("params.qxtxt.dweb"));
  EXPECT_EQ(config->GetText("params.qxtxt.down"), "http://127.0.0.1/new.exe");
  EXPECT_EQ(config->GetText("params.qxtxt.upmsg"), platform::Utf8ToCp936("1. 更快的合并\n2. 修正"));
  EXPECT_EQ(config->GetText("params.qxtxt.adtxt"), platform::Utf8ToCp936("穹溪出品"));
  EXPECT_EQ(config->GetText("params.qxtxt.adurl"), "http://127.0.0.1/ad");
  EXPECT_EQ(config->GetText("params.qxtxt.fb"), "http://127.0.0.1/fb");
}

TEST_F(RemoteConfigService, KindsAsTheServiceKeepsThem) {
  // Each value is kept in the kind it was sent: the string "2" reads as number 0, the string
  // "true" as false, and the number 3 as an empty text.
  SetServiceConfig(R"({"qxtxt":{"ver":"2","dweb":"true","adtxt":3}})");
  auto config = cloud::FetchRemoteConfig();
  EXPECT_EQ(config->GetNumber("params.qxtxt.ver"), 0);
  EXPECT_FALSE(config->GetBool("params.qxtxt.dweb"));
  EXPECT_EQ(config->GetText("params.qxtxt.adtxt"), "");
}

TEST_F(RemoteConfigService, UnknownApplicationIsRefused) {
  // Application 10002 is unknown to the service, which refuses it with its own error text; the
  // body is passed back as the service sent it.
  cloud::QXInit("10002", "", 1, "qxtxt", kServiceUrl);
  bool succeeded = true;
  text::Text errorText;
  const text::ByteArray body = cloud::CloudRequest("/config", "GET", "", {}, succeeded, errorText);
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(errorText, "unauthorized");
  EXPECT_EQ(std::string(body.begin(), body.end()), R"({"error":"unauthorized"})");
}

// Headers the HTTP stack adds of its own accord (WinHTTP adds Connection,
// libcurl does not).
bool IsHttpStacksOwn(const std::string& name) {
  // Compared exactly as spelled, which is how the service records header names.
  for (const char* own : {"Host", "Accept", "Content-Length", "User-Agent", "Connection"}) {
    if (name == own) return true;
  }
  return false;
}

TEST_F(RemoteConfigService, TheServiceSeesTheCloudHeaders) {
  // Forgotten first, so the list holds the fetch's request alone.
  ForgetReceivedRequests();
  cloud::FetchRemoteConfig();
  const auto requests = ReceivedRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/config");
  std::vector<std::string> names;
  for (const auto& [name, value] : requests[0].headers) {
    if (!IsHttpStacksOwn(name)) names.push_back(name);
  }
  // Version 1 and the app key "qxtxt" bring ver and cid; no token and no master key leave out rtk
  // and X-Parse-Master-Key.
  EXPECT_EQ(names, (std::vector<std::string>{"X-Parse-Application-Id", "Content-Type", "X-Parse-Session-Token",
                                             "ver", "cid", "uuid"}));
}

}  // namespace

// The self-update's refusals on the in-memory toolkit: a download that is not
// the signed release of the offered version is never installed, and the
// browser is sent to the download address instead. (What is installed is
// seen whole, with the real program, in self_update_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "toolkit/in_memory_toolkit.h"
#include "app/tool_windows.h"
#include "cloud/cloud_settings.h"
#include "platform/executable.h"
#include "tests/http/test_server.h"
#include "update/update_check.h"
#include "update/update_window.h"

namespace {

namespace fs = std::filesystem;
using http_test::Response;
using http_test::TestServer;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Signature(const char* name) { return ReadFile(std::string(QXTXT_SIGNATURES) + "/" + name); }

// The downloads a failed update could leave beside the program.
std::vector<std::string> TemporaryFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(platform::ExecutableDirectory())) {
    if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(InstallUpdate, OnlyTheSignedReleaseOfTheOfferedVersionIsInstalled) {
  const std::string release = ReadFile(QXTXT_RELEASE_PROGRAM);
  std::string tampered = release;
  tampered.back() ^= 1;
  const std::string key = QXTXT_RELEASE_PUBLIC_KEY;
  const struct {
    const char* what;
    std::string key;
    std::string served;
    double version;
    std::string signature;
  } cases[] = {
      {"no signature", key, release, 2, ""},
      {"a changed program", key, tampered, 2, Signature("v2.sig")},
      {"a key the program does not know", key, release, 2, Signature("stranger.sig")},
      {"an old release offered as new", key, release, 2, Signature("v1.5.sig")},
      {"another application's release", key, release, 2, Signature("other-app.sig")},
      {"a build without a release key", "", release, 2, Signature("v2.sig")},
  };
  cloud::QXInit("10001", "", 1, "qxtxt", "http://127.0.0.1:1");
  const std::string program = ReadFile(platform::ExecutablePath());
  const std::vector<std::string> before = TemporaryFiles();
  for (const auto& c : cases) {
    TestServer server([&](const auto&) { return http_test::Reply{Response(200, "OK", {}, c.served)}; });
    toolkit::InMemoryToolkit tk{app::ToolWindows()};
    update::PendingUpdate() = {server.Url("/qxtxt-2"), "log", c.version, c.signature};
    EXPECT_FALSE(update::InstallUpdate(tk, c.key)) << c.what;
    EXPECT_EQ(tk.OpenedUrls(), std::vector<std::string>{server.Url("/qxtxt-2")}) << c.what;
    EXPECT_EQ(TemporaryFiles(), before) << c.what << ": a download was left behind";
    EXPECT_EQ(server.Requests().size(), c.key.empty() ? 0u : 1u) << c.what;
  }
  EXPECT_EQ(ReadFile(platform::ExecutablePath()), program);
  update::ReleasePendingUpdate();
}

}  // namespace

// The self-update as a user meets it: a copy of the built tool (with the
// tests' release key) in a folder of its own, started on the test's X display
// (xvfb-run) against the real service, which announces a newer version as
// its operators publish it (qxtxt-cloud publish). The test answers the
// message box like a person would and watches what happens to the folder.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/cloud/cloud_service.h"
#include "tests/http/test_server.h"
#include "tests/update/refused_releases.h"
#include "tests/update/x_session.h"

namespace {

namespace fs = std::filesystem;
using http_test::Response;
using http_test::TestServer;
using namespace update_test;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WaitFor(const fs::path& path, int seconds) {
  for (int i = 0; i < seconds * 20 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

class SelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_test::RequireService();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    folder_ = fs::temp_directory_path() / ("qxtxt-self-update-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(QXTXT_TOOL_PATH, program());
    tool_bytes_ = ReadFile(program());
    probe_bytes_ = ReadFile(QXTXT_PROBE_PATH);
    // The browser: it writes down the address it was asked to open.
    std::ofstream(folder_ / "browser") << "#!/bin/sh\necho \"$1\" >> '" << (folder_ / "opened").string() << "'\n";
    fs::permissions(folder_ / "browser", fs::perms::owner_all);
  }
  void TearDown() override {
    cloud_test::ResetServiceConfig();
    if (!HasFailure()) fs::remove_all(folder_);
  }

  fs::path program() const { return folder_ / "qxtxt"; }

  // The tool at `path` (the folder's copy by default); with `read_only`, its
  // folder cannot be written in, as for a program the system installed (a
  // read-only view of the folder in a mount namespace of the tool's own, so
  // that root, who may write anywhere, cannot either: exit status 125 when
  // the system allows no such view).
  pid_t StartTool(const fs::path& path = {}, bool read_only = false) {
    const std::string tool = path.empty() ? program().string() : path.string();
    const std::string tool_folder = fs::path(tool).parent_path().string();
    const pid_t child = fork();
    if (child == 0) {
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      setenv("BROWSER", (folder_ / "browser").c_str(), 1);
      setenv("DEFAULT_BROWSER", (folder_ / "browser").c_str(), 1);
      if (read_only && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                        mount(tool_folder.c_str(), tool_folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                        mount(nullptr, tool_folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)) {
        _exit(125);
      }
      execl(tool.c_str(), tool.c_str(), nullptr);
      _exit(127);
    }
    return child;
  }

  // Answers "发现新版本，马上更新！" with its OK button.
  void AnswerAnnouncement(pid_t tool) {
    const unsigned long box = WaitForWindow(tool, "信息：", 30);
    ASSERT_NE(box, 0u) << "no message box";
    PressKey(box, "Return");
  }

  static std::optional<int> WaitForExit(pid_t child, int seconds) {
    int status = 0;
    for (int i = 0; i < seconds * 20; ++i) {
      if (waitpid(child, &status, WNOHANG) == child) {
        return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return std::nullopt;
  }

  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The new version served slowly enough for the bar to be seen moving.
  TestServer ServeNewVersion() {
    return TestServer([this](const http_test::RecordedRequest&) {
      return http_test::Reply{Response(200, "OK", {{"Content-Type", "application/octet-stream"}}, probe_bytes_), 0,
                              10, 150};
    });
  }

  // The new version announced directly, signed with `signature` (a file of
  // tests/update/signatures, "" for none).
  void Announce(const std::string& down, bool web, const std::string& signature = "") {
    const std::string sig = signature.empty() ? "" : R"(,"sig":")" + ReadFile(Signature(signature)) + R"(")";
    cloud_test::SetServiceConfig(R"({"qxtxt":{"ver":2,"dweb":)" + std::string(web ? "true" : "false") +
                                 R"(,"down":")" + down + R"(","upmsg":"1. 合并更快\n2. 修正拖放")" + sig + "}}");
  }

  static fs::path Signature(const std::string& name) { return fs::path(QXTXT_SIGNATURES) / name; }

  // `program` published as version `version` with the signature file made
  // from `signature` (Base64, as tests/update/sign_release.cmake leaves it
  // beside the DER file openssl wrote), as an operator publishes a release.
  void Publish(const fs::path& program, const std::string& version, const std::string& signature) {
    const std::string server = std::string("--server=") + cloud_test::kServiceUrl;
    const std::string master_key = "--master-key=" + cloud_test::MasterKey();
    const std::string der = Signature(signature + ".der").string();
    const pid_t child = fork();
    if (child == 0) {
      execl(QXTXT_CLOUD_CLI_PATH, QXTXT_CLOUD_CLI_PATH, server.c_str(), master_key.c_str(), "publish", "qxtxt",
            version.c_str(), program.c_str(), der.c_str(), "1. 合并更快", nullptr);
      _exit(127);
    }
    ASSERT_EQ(WaitForExit(child, 60), 0) << "qxtxt-cloud publish failed, or did not end within 60 s";
  }

  // The tool refuses the release: it asks the browser for the download
  // address, keeps its window until it is closed, and replaces nothing.
  void ExpectRefused(pid_t tool) {
    const unsigned long window = WaitForWindow(tool, "自动更新", 30);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFor(folder_ / "opened", 20)) << "the browser was not asked to open the address";
    EXPECT_EQ(WaitForWindow(tool, "自动更新", 1), window) << "the window stays until it is closed";
    CloseWindow(window);
    EXPECT_EQ(WaitForExit(tool, 30), 0);
    EXPECT_EQ(ReadFile(program()), tool_bytes_);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"browser", "opened", "qxtxt"}));
  }

  fs::path folder_;
  std::string tool_bytes_;
  std::string probe_bytes_;
};

// The round trip: a release published by its operator replaces the program,
// and the new program runs.
TEST_F(SelfUpdate, PublishedReleaseTakesTheProgramsPlaceAndStarts) {
  Publish(QXTXT_PROBE_PATH, "2", "probe-v2.sig");
  const pid_t tool = StartTool();
  AnswerAnnouncement(tool);
  EXPECT_EQ(WaitForExit(tool, 60), 0);
  EXPECT_TRUE(WaitFor(folder_ / "qxtxt.ran", 10)) << "the new program did not run";
  EXPECT_EQ(ReadFile(program()), probe_bytes_);
  EXPECT_EQ(ReadFile(folder_ / "qxtxt.bak"), tool_bytes_);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"browser", "qxtxt", "qxtxt.bak", "qxtxt.ran"}));
}

// Whatever else the service offers is refused, each through the same window.
TEST_F(SelfUpdate, ReleasesThatAreNotSignedForThisVersionAreRefused) {
  const fs::path tampered = folder_ / ".." / ("qxtxt-tampered-" + std::to_string(getpid()));
  for (const RefusedRelease& c : RefusedReleases(QXTXT_PROBE_PATH, tampered)) {
    SCOPED_TRACE(c.what);
    fs::remove(folder_ / "opened");
    Publish(c.program, "2", c.signature);
    const pid_t tool = StartTool();
    AnswerAnnouncement(tool);
    ExpectRefused(tool);
  }
  fs::remove(tampered);
  SCOPED_TRACE("an unsigned release");
  fs::remove(folder_ / "opened");
  TestServer download = ServeNewVersion();
  Announce(download.Url("/qxtxt-2"), false);
  const pid_t tool = StartTool();
  AnswerAnnouncement(tool);
  ExpectRefused(tool);
}

TEST_F(SelfUpdate, NewVersionTakesTheProgramsPlaceAndStarts) {
  TestServer download = ServeNewVersion();
  Announce(download.Url("/qxtxt-2"), false, "probe-v2.sig");
  const pid_t tool = StartTool();
  AnswerAnnouncement(tool);
  ASSERT_NE(WaitForWindow(tool, "自动更新", 30), 0u) << "no update window";
  if (const char* shots = std::getenv("QXTXT_SCREENSHOT_DIR")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Screenshot(std::string(shots) + "/update-window.png");
  }
  EXPECT_EQ(WaitForExit(tool, 60), 0);
  EXPECT_TRUE(WaitFor(folder_ / "qxtxt.ran", 10)) << "the new program did not run";
  EXPECT_EQ(ReadFile(program()), probe_bytes_);
  EXPECT_EQ(ReadFile(folder_ / "qxtxt.bak"), tool_bytes_);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"browser", "qxtxt", "qxtxt.bak", "qxtxt.ran"}));
}

TEST_F(SelfUpdate, BackupThatCannotBeDeletedGivesATimeStampedName) {
  fs::create_directories(folder_ / "qxtxt.bak" / "kept");
  TestServer download = ServeNewVersion();
  Announce(download.Url("/qxtxt-2"), false, "probe-v2.sig");
  const pid_t tool = StartTool();
  AnswerAnnouncement(tool);
  EXPECT_EQ(WaitForExit(tool, 60), 0);
  EXPECT_TRUE(WaitFor(folder_ / "qxtxt.ran", 10));
  EXPECT_EQ(ReadFile(program()), probe_bytes_);
  std::vector<std::string> stamped;
  for (const std::string& name : FolderNames()) {
    if (std::regex_match(name, std::regex(R"(qxtxt\._\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_\.bak)"))) stamped.push_back(name);
  }
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_EQ(ReadFile(folder_ / stamped[0]), tool_bytes_);
}

// A program installed by the system sits in a folder it cannot write in: it
// does not try to swap itself, but sends the user to the download address.
TEST_F(SelfUpdate, AProgramThatCannotReplaceItselfTakesTheBrowserPath) {
  const fs::path installed = folder_ / "installed";
  fs::create_directories(installed);
  fs::copy_file(program(), installed / "qxtxt");
  TestServer download = ServeNewVersion();
  Announce(download.Url("/qxtxt-2"), false, "probe-v2.sig");
  const pid_t tool = StartTool(installed / "qxtxt", /*read_only=*/true);
  int status = 0;
  if (waitpid(tool, &status, WNOHANG) == tool && WIFEXITED(status) && WEXITSTATUS(status) == 125) {
    GTEST_SKIP() << "no read-only view of a folder here";
  }
  AnswerAnnouncement(tool);
  const unsigned long window = WaitForWindow(tool, "自动更新", 30);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitFor(folder_ / "opened", 20)) << "the browser was not asked to open the address";
  EXPECT_EQ(ReadFile(folder_ / "opened"), download.Url("/qxtxt-2") + "\n");
  EXPECT_TRUE(download.Requests().empty()) << "nothing is downloaded that could not be put in place";
  CloseWindow(window);
  EXPECT_EQ(WaitForExit(tool, 30), 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(installed)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"qxtxt"});
  EXPECT_EQ(ReadFile(installed / "qxtxt"), tool_bytes_);
}

TEST_F(SelfUpdate, BrowserPathOpensTheAddressAndEnds) {
  Announce("http://127.0.0.1:1/download-page", true);
  const pid_t tool = StartTool();
  AnswerAnnouncement(tool);
  EXPECT_EQ(WaitForExit(tool, 30), 0);
  ASSERT_TRUE(WaitFor(folder_ / "opened", 10));
  EXPECT_EQ(ReadFile(folder_ / "opened"), "http://127.0.0.1:1/download-page\n");
  EXPECT_EQ(ReadFile(program()), tool_bytes_);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"browser", "opened", "qxtxt"}));
}

TEST_F(SelfUpdate, FailedDownloadReplacesNothingAndOpensTheAddress) {
  TestServer download([](const http_test::RecordedRequest&) {
    return http_test::Reply{Response(404, "Not Found", {}, "no such file")};
  });
  Announce(download.Url("/missing"), false, "probe-v2.sig");
  const pid_t tool = StartTool();
  AnswerAnnouncement(tool);
  ExpectRefused(tool);
  EXPECT_EQ(ReadFile(folder_ / "opened"), download.Url("/missing") + "\n");
}

}  // namespace

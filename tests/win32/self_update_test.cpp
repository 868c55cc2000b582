// The self-update of qxtxt.exe as a user meets it under Wine: a copy of the
// built program (with the tests' release key) in a folder of its own, whose
// name has spaces and Chinese characters,
// started against the real service, which announces a newer version, as its
// operators publish it (qxtxt-cloud.exe publish) or directly. The test
// answers the message box as a
// person would and watches what happens to the folder: the running program
// is renamed aside and the new one takes its name and runs. The browser is a
// recorder, registered for http addresses while a test runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/wide_text_win.h"
#include "tests/batch/run_program.h"
#include "tests/cloud/cloud_service.h"
#include "tests/http/test_server.h"
#include "tests/update/refused_releases.h"
#include "tests/win32/browser_recorder.h"
#include "win32/wide_text.h"

namespace {

namespace fs = std::filesystem;
using http_test::Response;
using http_test::TestServer;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Removes `folder`, waiting up to ten seconds for programs started from it
// (the recording browser ends just after it has written what it was asked
// to open) to let go of their files.
void RemoveFolder(const fs::path& folder) {
  std::error_code error;
  for (int i = 0; i < 200 && (fs::remove_all(folder, error), error); ++i) Sleep(50);
  ASSERT_FALSE(error) << error.message() << ": " << folder;
}

bool WaitFor(const fs::path& path, int seconds) {
  for (int i = 0; i < seconds * 20 && !fs::exists(path); ++i) Sleep(50);
  return fs::exists(path);
}

struct WindowSearch {
  DWORD process;
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  if (owner != search->process || !IsWindowVisible(window) || search->title != text) return TRUE;
  search->found = window;
  return FALSE;
}

// A visible window of process `process` titled `title` (UTF-8), or nullptr
// when none appears within `seconds`.
HWND WaitForWindow(DWORD process, const std::string& title, int seconds) {
  WindowSearch search{process, platform::Wide(title)};
  for (int i = 0; i < seconds * 20; ++i) {
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(50);
  }
  return nullptr;
}

class SelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_test::RequireService();
    // A folder as users have them: spaces and Chinese characters in its name.
    folder_ = fs::temp_directory_path() / (L"穹溪 文本工具 自动更新 " + std::to_wstring(GetCurrentProcessId()));
    RemoveFolder(folder_);
    fs::create_directories(folder_);
    fs::copy_file(QXTXT_TOOL_PATH, program());
    tool_bytes_ = ReadFile(program());
    probe_bytes_ = ReadFile(QXTXT_PROBE_PATH);
    browser_ = std::make_unique<win32_test::BrowserRecorder>(folder_);
  }
  void TearDown() override {
    if (tool_.hProcess) {
      TerminateProcess(tool_.hProcess, 1);
      CloseHandle(tool_.hProcess);
      CloseHandle(tool_.hThread);
    }
    browser_.reset();
    cloud_test::ResetServiceConfig();
    if (!HasFailure()) RemoveFolder(folder_);
  }

  fs::path program() const { return folder_ / "qxtxt.exe"; }

  void StartTool() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + program().wstring() + L"\"";
    ASSERT_TRUE(CreateProcessW(program().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder_.c_str(), &startup, &tool_));
  }

  // Answers "发现新版本，马上更新！" with its OK button.
  void AnswerAnnouncement() {
    HWND box = WaitForWindow(tool_.dwProcessId, "信息：", 30);
    ASSERT_NE(box, nullptr) << "no message box";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }

  std::optional<DWORD> WaitForExit(int seconds) {
    if (WaitForSingleObject(tool_.hProcess, DWORD(seconds) * 1000) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(tool_.hProcess, &code);
    return code;
  }

  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The new version announced directly, signed with `signature` (a file of
  // the build's tests/update/signatures, "" for none).
  void Announce(const std::string& down, bool web = false, const std::string& signature = "") {
    const std::string sig = signature.empty() ? "" : R"(,"sig":")" + ReadFile(Signature(signature)) + R"(")";
    cloud_test::SetServiceConfig(R"({"qxtxt":{"ver":2,"dweb":)" + std::string(web ? "true" : "false") +
                                 R"(,"down":")" + down + R"(","upmsg":"1. 合并更快\n2. 修正拖放")" + sig + "}}");
  }

  static fs::path Signature(const std::string& name) { return fs::path(QXTXT_SIGNATURES) / name; }

  // `program` published as version 2 with the DER signature openssl wrote
  // for `signature`, as an operator publishes a release.
  void Publish(const fs::path& program, const std::string& signature) {
    const batch_test::ProgramRun run = batch_test::RunProgram(
        {QXTXT_CLOUD_CLI_PATH, std::string("--server=") + cloud_test::kServiceUrl, "--master-key=" + cloud_test::MasterKey(),
         "publish", "qxtxt", "2", program.string(), Signature(signature + ".der").string(), "1. 合并更快"});
    ASSERT_EQ(run.exit_code, 0) << run.error;
  }

  // The tool refuses the release: it asks the browser for the download
  // address, keeps its window until it is closed, and replaces nothing.
  void ExpectRefused() {
    HWND window = WaitForWindow(tool_.dwProcessId, "自动更新", 30);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(browser_->WaitForOpened(20)) << "the browser was not asked to open the address";
    EXPECT_EQ(WaitForWindow(tool_.dwProcessId, "自动更新", 1), window) << "the window stays until it is closed";
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(30), 0u);
    EXPECT_TRUE(ReadFile(program()) == tool_bytes_) << "the program was replaced";
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"browser.exe", "browser.exe.opened", "qxtxt.exe"}));
    CloseHandle(tool_.hProcess);
    CloseHandle(tool_.hThread);
    tool_ = {};
  }

  fs::path folder_;
  std::string tool_bytes_;
  std::string probe_bytes_;
  PROCESS_INFORMATION tool_{};
  std::unique_ptr<win32_test::BrowserRecorder> browser_;
};

TEST_F(SelfUpdate, NewVersionTakesTheRunningProgramsPlaceAndStarts) {
  TestServer download([this](const http_test::RecordedRequest&) {
    return http_test::Reply{Response(200, "OK", {{"Content-Type", "application/octet-stream"}}, probe_bytes_), 0, 10,
                            100};
  });
  Announce(download.Url("/qxtxt-2.exe"), false, "probe-v2.sig");
  StartTool();
  AnswerAnnouncement();
  EXPECT_NE(WaitForWindow(tool_.dwProcessId, "自动更新", 30), nullptr) << "no update window";
  EXPECT_EQ(WaitForExit(60), 0u);
  EXPECT_TRUE(WaitFor(folder_ / "qxtxt.exe.ran", 20)) << "the new program did not run";
  EXPECT_TRUE(ReadFile(program()) == probe_bytes_) << "the new program is not in place";
  EXPECT_TRUE(ReadFile(folder_ / "qxtxt.exe.bak") == tool_bytes_) << "the old program is not kept aside";
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"browser.exe", "qxtxt.exe", "qxtxt.exe.bak", "qxtxt.exe.ran"}));
}

// The round trip: a release published by its operator replaces the program,
// and the new program runs.
TEST_F(SelfUpdate, PublishedReleaseTakesTheRunningProgramsPlaceAndStarts) {
  Publish(QXTXT_PROBE_PATH, "probe-v2.sig");
  StartTool();
  AnswerAnnouncement();
  EXPECT_EQ(WaitForExit(60), 0u);
  EXPECT_TRUE(WaitFor(folder_ / "qxtxt.exe.ran", 20)) << "the new program did not run";
  EXPECT_TRUE(ReadFile(program()) == probe_bytes_) << "the new program is not in place";
  EXPECT_TRUE(ReadFile(folder_ / "qxtxt.exe.bak") == tool_bytes_) << "the old program is not kept aside";
}

TEST_F(SelfUpdate, ReleasesThatAreNotSignedForThisVersionAreRefused) {
  const fs::path tampered = folder_.parent_path() / ("qxtxt-tampered-" + std::to_string(GetCurrentProcessId()) + ".exe");
  for (const update_test::RefusedRelease& c : update_test::RefusedReleases(QXTXT_PROBE_PATH, tampered)) {
    SCOPED_TRACE(c.what);
    fs::remove(folder_ / "browser.exe.opened");
    Publish(c.program, c.signature);
    StartTool();
    AnswerAnnouncement();
    ExpectRefused();
  }
  fs::remove(tampered);
  SCOPED_TRACE("an unsigned release");
  fs::remove(folder_ / "browser.exe.opened");
  TestServer download([this](const http_test::RecordedRequest&) {
    return http_test::Reply{Response(200, "OK", {}, probe_bytes_)};
  });
  Announce(download.Url("/qxtxt-2.exe"));
  StartTool();
  AnswerAnnouncement();
  ExpectRefused();
}

TEST_F(SelfUpdate, BrowserPathOpensTheAddressAndEnds) {
  Announce("http://127.0.0.1:1/download-page", true);
  StartTool();
  AnswerAnnouncement();
  EXPECT_EQ(WaitForExit(30), 0u);
  ASSERT_TRUE(browser_->WaitForOpened(20)) << "the browser was not asked to open the address";
  EXPECT_EQ(browser_->Opened(), "http://127.0.0.1:1/download-page\n");
  EXPECT_TRUE(ReadFile(program()) == tool_bytes_) << "the program was replaced";
}

TEST_F(SelfUpdate, FailedDownloadReplacesNothingAndTheWindowStaysUntilClosed) {
  TestServer download([](const http_test::RecordedRequest&) {
    return http_test::Reply{Response(404, "Not Found", {}, "no such file")};
  });
  Announce(download.Url("/missing"), false, "probe-v2.sig");
  StartTool();
  AnswerAnnouncement();
  ExpectRefused();
  EXPECT_EQ(browser_->Opened(), download.Url("/missing") + "\n");
  EXPECT_EQ(download.Requests().size(), 1u);
}

}  // namespace

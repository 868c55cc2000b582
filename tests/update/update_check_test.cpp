// The version check against a configuration served from loopback, on the
// in-memory toolkit; the whole self-update runs in self_update_test.cpp.
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "toolkit/in_memory_toolkit.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "update/update_window_controls.h"
#include "cloud/cloud_settings.h"
#include "cloud/remote_config.h"
#include "platform/code_page.h"
#include "platform/executable.h"
#include "tests/http/test_server.h"

namespace {

using http_test::Response;
using http_test::TestServer;

// What one Check saw: whether OfferUpdate returned true, the message box texts and the addresses
// handed to the browser in order, whether the update window was created, and the PendingUpdate
// read while that window was open.
struct Outcome {
  bool offered = false;
  std::vector<std::string> message_boxes;
  std::vector<std::string> opened;
  bool update_window_ran = false;
  update::UpdateOffer offer;
};

// OfferUpdate with our version 1 against a service that answers `config`.
Outcome Check(const std::string& config) {
  // Every request gets the same 200 answer carrying `config`, whatever its path; the server lives
  // only until Check returns, so the whole check must happen inside this call.
  TestServer service([&](const auto&) { return http_test::Reply{Response(200, "OK", {}, config)}; });
  cloud::QXInit("10001", "", 1, "qxtxt", service.Url(""));
  cloud::Settings().deviceId = "0123456789abcdef0123456789abcdef";
  // Clears any offer a previous Check left behind, so `offer` reflects this run alone.
  update::ReleasePendingUpdate();
  toolkit::InMemoryToolkit tk{app::ToolWindows()};
  Outcome outcome;
  // When the update window is created, the pending offer is copied out and the window is closed at
  // once, so no person is needed to end it.
  tk.SetEventHandler([&](toolkit::ControlId control, toolkit::ControlEvent event, std::string_view) {
    if (control == update_window::UpdateWindow && event == toolkit::ControlEvent::kCreated) {
      outcome.update_window_ran = true;
      outcome.offer = update::PendingUpdate();
      tk.CloseWindow(update_window::kWindow);
    }
  });
  outcome.offered = update::OfferUpdate(tk, main_window::kWindow);
  outcome.message_boxes = tk.MessageBoxesShown();
  outcome.opened = tk.OpenedUrls();
  return outcome;
}

// For example, Config(R"({"ver":2})") gives {"params":{"qxtxt":{"ver":2}}}, the shape whose
// params.qxtxt.ver the last test reads back.
std::string Config(const std::string& branch) { return R"({"params":{"qxtxt":)" + branch + "}}"; }

// Code page 936 bytes, the form that MessageBoxesShown is compared in.
const std::string kAnnouncement = platform::Utf8ToCp936("信息：: 发现新版本，马上更新！");

// Our version is 1. Equal, older, string-typed and missing versions are not offered, and neither
// is 1.00000001. Yet 1.0000002 is offered, so the comparison treats a rise that small as no rise.
TEST(OfferUpdate, OnlyAStrictlyNewerVersionIsOffered) {
  struct Case {
    const char* config;
    bool offered;
  } cases[] = {
      {R"({"ver":1})", false},       {R"({"ver":0.5})", false},       {R"({"ver":1.00000001})", false},
      {R"({"ver":"2"})", false},     {R"({})", false},                {R"({"ver":1.0000002,"dweb":true})", true},
      {R"({"ver":2,"dweb":true})", true},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Check(Config(c.config));
    EXPECT_EQ(outcome.offered, c.offered) << c.config;
    // An offer shows exactly one message box; no offer shows none.
    EXPECT_EQ(outcome.message_boxes.size(), c.offered ? 1u : 0u) << c.config;
  }
  EXPECT_FALSE(Check("not json").offered);
}

TEST(OfferUpdate, BrowserWhenTheServiceSaysSo) {
  const Outcome outcome = Check(Config(R"({"ver":2,"dweb":true,"down":"http://127.0.0.1/get"})"));
  ASSERT_TRUE(outcome.offered);
  EXPECT_EQ(outcome.message_boxes, std::vector<std::string>{kAnnouncement});
  EXPECT_EQ(outcome.opened, std::vector<std::string>{"http://127.0.0.1/get"});
  EXPECT_FALSE(outcome.update_window_ran);
}

TEST(OfferUpdate, OnlyAWebAddressGoesToTheBrowser) {
  // A file URL, a UNC path, a bare file name and an empty address still count as an offer, but
  // none of them is opened.
  for (const char* down : {"file:///C:/Windows/System32/calc.exe", "\\\\host\\share\\x.exe", "setup.exe", ""}) {
    const Outcome outcome = Check(Config(R"({"ver":2,"dweb":true,"down":")" + std::string(down) + R"("})"));
    EXPECT_TRUE(outcome.offered) << down;
    EXPECT_TRUE(outcome.opened.empty()) << down;
  }
}

// Without dweb the update window runs. The offer carries the address and signature unchanged, and
// the log converted to code page 936.
TEST(OfferUpdate, UpdateWindowWithTheAddressAndTheLog) {
  const Outcome outcome =
      Check(Config(R"({"ver":2.5,"down":"http://127.0.0.1/new","upmsg":"修正\n更快","sig":"MEUCIQ=="})"));
  ASSERT_TRUE(outcome.offered);
  EXPECT_EQ(outcome.message_boxes, std::vector<std::string>{kAnnouncement});
  EXPECT_TRUE(outcome.opened.empty());
  EXPECT_TRUE(outcome.update_window_ran);
  EXPECT_EQ(outcome.offer.downloadUrl, "http://127.0.0.1/new");
  EXPECT_EQ(outcome.offer.updateLog, platform::Utf8ToCp936("修正\n更快"));
  EXPECT_EQ(outcome.offer.version, 2.5);
  EXPECT_EQ(outcome.offer.signature, "MEUCIQ==");
}

// Port 1 on loopback refuses the connection, so no configuration arrives. The .bak beside the
// executable is still removed, and the missing version reads as 0.
TEST(OfferUpdate, LeftoverBackupIsDeletedEvenWithoutService) {
  const std::string backup = platform::ExecutablePath() + ".bak";
  std::ofstream(backup) << "old";
  cloud::QXInit("10001", "", 1, "qxtxt", "http://127.0.0.1:1");
  toolkit::InMemoryToolkit tk{app::ToolWindows()};
  EXPECT_FALSE(update::OfferUpdate(tk, main_window::kWindow));
  EXPECT_FALSE(std::filesystem::exists(backup));
  EXPECT_EQ(cloud::RemoteConfig()->GetNumber("params.qxtxt.ver"), 0);
}

}  // namespace

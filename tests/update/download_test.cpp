#include "update/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "toolkit/in_memory_toolkit.h"
#include "app/tool_windows.h"
#include "update/update_window_controls.h"
#include "tests/http/test_server.h"

namespace {

using http_test::Response;
using http_test::TestServer;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of each test's own: a download given up may still end later.
    folder_ = fs::temp_directory_path() / ("qxtxt-download-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A download that hangs fails the test within 20 s instead of holding it
  // until CTest's time-out.
  bool Download(const std::string& url, std::int64_t max_bytes = update::kMaxProgramBytes,
                std::chrono::milliseconds silence_limit = std::chrono::seconds(20)) {
    return update::DownloadToFile(tk_, url, target(), update_window::进度条1, true, max_bytes, silence_limit);
  }
  std::string target() const { return (folder_ / "new.tmp").string(); }

  fs::path folder_;
  toolkit::InMemoryToolkit tk_{app::ToolWindows()};
};

TEST(ProgressPosition, ThousandthsTruncatedAndZeroWithoutTotal) {
  EXPECT_EQ(update::ProgressPosition(512000, 1024000), 500);
  EXPECT_EQ(update::ProgressPosition(1, 3), 333);
  EXPECT_EQ(update::ProgressPosition(1, 2000), 0);
  EXPECT_EQ(update::ProgressPosition(2, 3), 666);
  EXPECT_EQ(update::ProgressPosition(3, 3), 1000);
  EXPECT_EQ(update::ProgressPosition(100, 0), 0);
  EXPECT_EQ(update::ProgressPosition(3'000'000'000, 6'000'000'000), 500) << "beyond 32 bits";
}

TEST_F(DownloadTest, WholeBodyWithTheBarMoving) {
  const std::string program(200000, 'x');
  TestServer server([&](const auto&) {
    return http_test::Reply{Response(200, "OK", {}, program), 0, 8, 60};
  });
  ASSERT_TRUE(Download(server.Url("/new")));
  EXPECT_EQ(ReadFile(target()), program);
  const auto progress = tk_.ProgressOf(update_window::进度条1);
  EXPECT_EQ(progress.minimum, 0);
  EXPECT_EQ(progress.maximum, 1000);
  EXPECT_EQ(progress.position, 1000);
  ASSERT_GE(progress.positions.size(), 4u) << "0 first, then at least three positions as pieces arrive";
  EXPECT_EQ(progress.positions.front(), 0);
  EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
}

TEST_F(DownloadTest, FailuresLeaveNoFile) {
  struct Case {
    const char* name;
    http_test::Reply reply;
  } cases[] = {
      {"not found", {Response(404, "Not Found", {}, "missing")}},
      {"server error", {Response(500, "Internal Server Error", {}, "oops")}},
      {"empty body", {Response(200, "OK")}},
      {"body cut short", {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nonly this"}},
      {"no answer", {""}},
  };
  for (Case& c : cases) {
    TestServer server([&](const auto&) { return c.reply; });
    EXPECT_FALSE(Download(server.Url("/new"))) << c.name;
    EXPECT_FALSE(fs::exists(target())) << c.name;
  }
  EXPECT_FALSE(Download("")) << "an empty address";
  EXPECT_FALSE(Download("http://127.0.0.1:1/new")) << "nothing listening";
  const fs::path local = folder_ / "local.exe";
  std::ofstream(local) << "a local program";
  EXPECT_FALSE(Download("file:///" + local.generic_string())) << "an address of another kind";
  EXPECT_FALSE(fs::exists(target()));
}

// A program moved elsewhere is fetched from where it went; the file holds
// its body alone, nothing of the redirect's own.
TEST_F(DownloadTest, ARedirectIsFollowedToTheProgram) {
  TestServer server([](const http_test::RecordedRequest& request) {
    if (request.Target() == "/new") {
      return http_test::Reply{Response(302, "Found", {{"Location", "/releases/new.exe"}}, "moved to /releases")};
    }
    return http_test::Reply{Response(200, "OK", {}, "the program")};
  });
  ASSERT_TRUE(Download(server.Url("/new")));
  EXPECT_EQ(ReadFile(target()), "the program");
}

// A server cannot fill the disk: past its bound a download stops and fails,
// whether the length was announced or not; a body of exactly the bound is
// whole.
TEST_F(DownloadTest, BoundedByItsLimit) {
  constexpr std::int64_t kLimit = 100000;
  const std::string endless(65536, 'x');
  const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
  struct Case {
    const char* name;
    http_test::Reply reply;
  } cases[] = {
      {"a length announced past the bound", {head + "Content-Length: 1000000000\r\n\r\n", 0, 1, 0, endless}},
      {"an endless body", {head + "\r\n", 0, 1, 0, endless}},
      {"one byte past the bound", {Response(200, "OK", {}, std::string(kLimit + 1, 'y'))}},
  };
  for (Case& c : cases) {
    TestServer server([&](const auto&) { return c.reply; });
    EXPECT_FALSE(Download(server.Url("/new"), kLimit)) << c.name;
    EXPECT_FALSE(fs::exists(target())) << c.name;
  }
  TestServer exact([&](const auto&) { return http_test::Reply{Response(200, "OK", {}, std::string(kLimit, 'z'))}; });
  EXPECT_TRUE(Download(exact.Url("/new"), kLimit));
  EXPECT_EQ(fs::file_size(target()), static_cast<std::uintmax_t>(kLimit));
}

// A program published again at the same address is fetched again, never
// taken from a cache of the earlier download, even one the server allowed
// to be kept for a day (as servers of static files do).
TEST_F(DownloadTest, ARepublishedProgramIsFetchedAgain) {
  std::string program = "version 1";
  TestServer server([&](const auto&) {
    return http_test::Reply{Response(200, "OK",
                                     {{"Content-Type", "application/octet-stream"},
                                      {"Cache-Control", "public, max-age=86400"},
                                      {"Last-Modified", "Sat, 12 Dec 2026 08:00:00 GMT"}},
                                     program)};
  });
  ASSERT_TRUE(Download(server.Url("/qxtxt.exe")));
  EXPECT_EQ(ReadFile(target()), "version 1");
  fs::remove(target());
  program = "version 2, published later";
  ASSERT_TRUE(Download(server.Url("/qxtxt.exe")));
  EXPECT_EQ(ReadFile(target()), "version 2, published later");
  EXPECT_EQ(server.Requests().size(), 2u);
}

// A server that takes the request and says nothing ends the wait once the
// silence has lasted the limit (a user's update window would wait for ever).
TEST_F(DownloadTest, SilenceEndsTheWait) {
  using namespace std::chrono_literals;
  {
    TestServer silent([](const auto&) { return http_test::Reply{Response(200, "OK", {}, "late"), 60000}; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Download(silent.Url("/new"), update::kMaxProgramBytes, 1500ms));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1500ms);
    EXPECT_LT(waited, 10s);
    EXPECT_FALSE(fs::exists(target()));
  }  // the server goes, answering at last: what the download brings then is removed
  for (int i = 0; i < 100 && fs::exists(target()); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(target()));
}

TEST_F(DownloadTest, ABodyThatKeepsComingIsWaitedForPastTheSilenceLimit) {
  const std::string body(5000, 't');
  TestServer trickle([&](const auto&) { return http_test::Reply{Response(200, "OK", {}, body), 0, 5, 700}; });
  ASSERT_TRUE(Download(trickle.Url("/new"), update::kMaxProgramBytes, std::chrono::milliseconds(1500)))
      << "five pieces 0.7 s apart";
  EXPECT_EQ(ReadFile(target()), body);
}

// A server that sends more than it announced never gets the excess into the
// file: the body is what the length announced, as HTTP has it.
TEST_F(DownloadTest, NothingPastTheAnnouncedLengthIsKept) {
  TestServer server([&](const auto&) {
    return http_test::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789and more"};
  });
  ASSERT_TRUE(Download(server.Url("/new")));
  EXPECT_EQ(ReadFile(target()), "0123456789");
}

}  // namespace

// qxtxt-cloud as a person runs it, against the real Parse Server (fixture
// CloudService).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "json/json_document.h"
#include "platform/code_page.h"
#include "tests/batch/run_program.h"
#include "tests/cloud/cloud_service.h"

namespace {

using batch_test::ProgramRun;
using namespace cloud_test;

ProgramRun Cloud(std::vector<std::string> args) {
  args.insert(args.begin(), {QXTXT_CLOUD_PROGRAM, "--server", kServiceUrl});
  return batch_test::RunProgram(args);
}

// A member of the JSON object the program printed (UTF-8).
std::string Member(const std::string& output, const char* path) {
  json::JsonDocument printed;
  printed.ParseLooseKeys(platform::Utf8ToCp936(output));
  return platform::Cp936ToUtf8(printed.GetStringAt(std::string_view(path)));
}

std::string FileContent(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CloudProgram, ObjectsSavedFetchedChangedAndDeleted) {
  RequireService();
  ProgramRun run = Cloud({"save", "Score", R"({"points":10,"name":"张三"})"});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  const std::string id = Member(run.output, "objectId");
  ASSERT_EQ(id.size(), 10u) << run.output;
  EXPECT_EQ(Member(run.output, "className"), "Score");

  run = Cloud({"fetch", "Score", id});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(Member(run.output, "name"), "张三");
  EXPECT_NE(run.output.find(R"("points":10)"), std::string::npos) << run.output;

  run = Cloud({"save", "Score", R"({"objectId":")" + id + R"(","points":11})"});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  EXPECT_NE(Member(run.output, "updatedAt"), "");
  run = Cloud({"fetch", "Score", id});
  EXPECT_NE(run.output.find(R"("points":11)"), std::string::npos) << run.output;

  run = Cloud({"delete", "Score", id});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.output, "");
  run = Cloud({"fetch", "Score", id});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error, "qxtxt-cloud: Object not found.\n");
}

TEST(CloudProgram, FilesUploadedDownloadedAndDeleted) {
  RequireService();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qxtxt-cloud-program-test";
  std::filesystem::create_directories(folder);
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += char(i * 13);
  std::ofstream(folder / "data.bin", std::ios::binary) << bytes;

  ProgramRun run = Cloud({"upload", (folder / "data.bin").string()});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  ASSERT_FALSE(run.output.empty());
  const std::string url = run.output.substr(0, run.output.size() - 1);
  EXPECT_EQ(url.substr(0, std::string(kServiceUrl).size() + 13), std::string(kServiceUrl) + "/files/10001/");
  run = Cloud({"download", url});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.output, bytes);
  run = Cloud({"download", url, (folder / "copy.bin").string()});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(FileContent(folder / "copy.bin"), bytes);

  run = Cloud({"delete-file", url});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error, "qxtxt-cloud: Permission denied\n");
  run = Cloud({"--master-key", MasterKey(), "delete-file", url});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  run = Cloud({"download", url});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error, "qxtxt-cloud: 文件下载失败\n");
  std::filesystem::remove_all(folder);
}

TEST(CloudProgram, ConfigAndTheServiceRefusing) {
  RequireService();
  ProgramRun run = Cloud({"get-config"});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.output.rfind(R"({"params":)", 0), 0u) << run.output;
  run = Cloud({"--app-id=10002", "get-config"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error, "qxtxt-cloud: unauthorized\n");
  run = Cloud({"upload", "/no/such/file.txt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error, "qxtxt-cloud: /no/such/file.txt: cannot be read, or is empty\n");
  run = batch_test::RunProgram({QXTXT_CLOUD_PROGRAM, "--server", "http://127.0.0.1:1", "fetch", "Score", "x"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error, "qxtxt-cloud: no reply from the service at http://127.0.0.1:1\n");
}

TEST(CloudProgram, AWrongCommandLineSendsNothing) {
  const std::vector<std::vector<std::string>> wrong = {
      {}, {"frobnicate"}, {"save", "Score"}, {"save", "Score", "[1]"}, {"save", "Score", "{bad"},
      {"fetch", "Score", "a", "b"}, {"--server"}, {"--bogus", "get-config"}, {"fetch", "Score", "\xF0\x9F\x98\x80"},
  };
  RequireService();
  ForgetReceivedRequests();
  for (const auto& args : wrong) {
    std::vector<std::string> argv = {QXTXT_CLOUD_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramRun run = batch_test::RunProgram(argv);
    EXPECT_EQ(run.exit_code, 2) << run.error;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error.rfind("qxtxt-cloud: ", 0), 0u) << run.error;
  }
  EXPECT_TRUE(ReceivedRequests().empty());
  const ProgramRun help = batch_test::RunProgram({QXTXT_CLOUD_PROGRAM, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("Usage:"), std::string::npos);
  EXPECT_NE(help.output.find("--version"), std::string::npos);
  const ProgramRun version = batch_test::RunProgram({QXTXT_CLOUD_PROGRAM, "--server", kServiceUrl, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output, std::string("qxtxt-cloud (穹溪文本处理工具) ") + QXTXT_VERSION + "\n");
  EXPECT_EQ(version.error, "");
  EXPECT_TRUE(ReceivedRequests().empty());
}

}  // namespace

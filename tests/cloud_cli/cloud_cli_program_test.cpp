// qxtxt-cloud as a person runs it, against the real Parse Server (fixture
// CloudService).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "json/json_document.h"
#include "platform/code_page.h"
#include "tests/batch/run_program.h"
#include "tests/cloud/cloud_service.h"
#include "tests/http/test_server.h"

namespace {

using batch_test::ProgramRun;
using namespace cloud_test;

ProgramRun Cloud(std::vector<std::string> args) {
  // The program and --server come first, so every other option and the command follow them.
  args.insert(args.begin(), {QXTXT_CLOUD_PROGRAM, "--server", kServiceUrl});
  return batch_test::RunProgram(args);
}

// A member of the JSON object the program printed (UTF-8).
std::string Member(const std::string& output, const char* path) {
  json::JsonDocument printed;
  // The program prints UTF-8 while JsonDocument is fed code page 936 here, so the text is
  // converted going in and the value converted back.
  printed.ParseLooseKeys(platform::Utf8ToCp936(output));
  return platform::Cp936ToUtf8(printed.GetStringAt(std::string_view(path)));
}

std::string FileContent(const std::filesystem::path& path) {
  // Read in binary; a file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CloudProgram, ObjectsSavedFetchedChangedAndDeleted) {
  RequireService();
  ProgramRun run = Cloud({"save", "Score", R"({"points":10,"name":"张三"})"});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  const std::string id = Member(run.output, "objectId");
  // The service hands out ten-character object ids.
  ASSERT_EQ(id.size(), 10u) << run.output;
  EXPECT_EQ(Member(run.output, "className"), "Score");

  run = Cloud({"fetch", "Score", id});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(Member(run.output, "name"), "张三");
  EXPECT_NE(run.output.find(R"("points":10)"), std::string::npos) << run.output;

  // Saving with an objectId in the JSON changes that object, and the reply then carries updatedAt.
  run = Cloud({"save", "Score", R"({"objectId":")" + id + R"(","points":11})"});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  EXPECT_NE(Member(run.output, "updatedAt"), "");
  run = Cloud({"fetch", "Score", id});
  EXPECT_NE(run.output.find(R"("points":11)"), std::string::npos) << run.output;

  run = Cloud({"delete", "Score", id});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  // A delete prints nothing on success; a later fetch fails with exit code 1 and the service's
  // error text on standard error.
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
  // char(i * 13) wraps around, so the 5000 bytes run through every byte value, NULs included.
  for (int i = 0; i < 5000; ++i) bytes += char(i * 13);
  std::ofstream(folder / "data.bin", std::ios::binary) << bytes;

  ProgramRun run = Cloud({"upload", (folder / "data.bin").string()});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  ASSERT_FALSE(run.output.empty());
  // The program prints the URL followed by a newline, which is cut off here.
  const std::string url = run.output.substr(0, run.output.size() - 1);
  // The 13 counts the characters of "/files/10001/".
  EXPECT_EQ(url.substr(0, std::string(kServiceUrl).size() + 13), std::string(kServiceUrl) + "/files/10001/");
  run = Cloud({"download", url});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.output, bytes);
  // With a FILE operand the bytes go to that file; without one they go to standard output.
  run = Cloud({"download", url, (folder / "copy.bin").string()});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(FileContent(folder / "copy.bin"), bytes);

  // Deleting a file needs the master key: without it the service refuses, and with it the later
  // download fails.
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
  // rfind at position 0 only matches at the start, so this checks the output begins with the
  // params member.
  EXPECT_EQ(run.output.rfind(R"({"params":)", 0), 0u) << run.output;
  run = Cloud({"--app-id=10002", "get-config"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error, "qxtxt-cloud: unauthorized\n");
  run = Cloud({"upload", "/no/such/file.txt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error, "qxtxt-cloud: /no/such/file.txt: cannot be read, or is empty\n");
  // Port 1 is taken to be unreachable; the message names the server URL as given.
  run = batch_test::RunProgram({QXTXT_CLOUD_PROGRAM, "--server", "http://127.0.0.1:1", "fetch", "Score", "x"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error, "qxtxt-cloud: no reply from the service at http://127.0.0.1:1\n");
}

// The upload's FILE is a text of the library like the other operands: its
// name goes to the service percent-encoded from UTF-8, once.
TEST(CloudProgram, UploadsAFileWithAChineseName) {
  http_test::TestServer server([](const http_test::RecordedRequest&) {
    return http_test::Reply{http_test::Response(201, "Created", {}, R"({"url":"/files/10001/ab_%E4%B8%AD.txt"})")};
  });
  // Non-ASCII folder and file names, written through u8 strings so their UTF-8 spelling is known.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / u8"qxtxt-云-program-test";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / u8"中文.txt", std::ios::binary) << "data";
  const std::u8string path = (folder / u8"中文.txt").u8string();
  const ProgramRun run = batch_test::RunProgram(
      {QXTXT_CLOUD_PROGRAM, "--server", server.Url(""), "upload", reinterpret_cast<const char*>(path.c_str())});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.output, "/files/10001/ab_%E4%B8%AD.txt\n");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The request names only the file, not its folder, percent-encoded from UTF-8 a single time,
  // with no encoding of the percent signs.
  EXPECT_EQ(requests[0].request_line, "POST /files/%E4%B8%AD%E6%96%87.txt HTTP/1.1");
  EXPECT_EQ(requests[0].body, "data");
  std::filesystem::remove_all(folder);
}

// A reply that is no reply of the service (a proxy's or a crashed server's
// error page) is told by its status, not taken for no reply at all.
TEST(CloudProgram, AnAnswerWithoutErrorTextIsToldByItsStatus) {
  http_test::TestServer server([](const http_test::RecordedRequest&) {
    return http_test::Reply{
        http_test::Response(502, "Bad Gateway", {{"Content-Type", "text/html"}}, "<html><h1>502</h1></html>")};
  });
  const std::string url = server.Url("");
  // Each command that talks to the service, so that every one of them reports the status the same
  // way.
  const std::vector<std::vector<std::string>> commands = {
      {"get-config"}, {"fetch", "Score", "x"}, {"delete", "Score", "x"}, {"save", "Score", "{}"},
      {"delete-file", "/files/10001/a.txt"},
  };
  for (const auto& command : commands) {
    std::vector<std::string> argv = {QXTXT_CLOUD_PROGRAM, "--server", url};
    argv.insert(argv.end(), command.begin(), command.end());
    const ProgramRun run = batch_test::RunProgram(argv);
    EXPECT_EQ(run.exit_code, 1) << command[0];
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error, "qxtxt-cloud: the service at " + url + " answered with status 502 and no error text\n")
        << command[0];
  }
}

// A download to FILE takes the place of the file there only once it has
// been written in full; one that cannot be (here: a limit on the size of
// the files the program may write) leaves the old file as it was.
TEST(CloudProgram, ADownloadReplacesItsFileOnlyWhenWhole) {
  // 300000 bytes, well past the limit of 64 blocks the shell sets below.
  const std::string bytes(300000, 'x');
  http_test::TestServer server(
      [&](const http_test::RecordedRequest&) { return http_test::Reply{http_test::Response(200, "OK", {}, bytes)}; });
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qxtxt-cloud-download-test";
  std::filesystem::create_directories(folder);
  const std::string target = (folder / "kept.bin").string();
  std::ofstream(target, std::ios::binary) << "earlier";
  const std::vector<std::string> download = {QXTXT_CLOUD_PROGRAM, "--server", server.Url(""), "download",
                                             "/files/10001/a.bin", target};
#ifndef _WIN32
  // Ignoring SIGXFSZ makes writes past the limit fail with an error rather than end the program;
  // "bash" is the $0 of the -c script, so exec "$@" runs the download command.
  std::vector<std::string> limited = {"/bin/bash", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$@\"", "bash"};
  limited.insert(limited.end(), download.begin(), download.end());
  const ProgramRun failed = batch_test::RunProgram(limited);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.error, "qxtxt-cloud: " + target + ": cannot be written\n");
  EXPECT_TRUE(FileContent(target) == "earlier") << "the old file kept";
  // Only kept.bin remains, so whatever the failed download wrote beside it was removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "nothing left of the download";
#endif
  // Without a limit the same download replaces the file and leaves nothing else in the folder.
  const ProgramRun run = batch_test::RunProgram(download);
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_TRUE(FileContent(target) == bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  std::filesystem::remove_all(folder);
}

// What the service's configuration holds, parsed (its texts stay UTF-8).
json::JsonDocument ServiceConfig() {
  // Printed by the program itself with the master key; the output is parsed as it comes, so its
  // texts stay UTF-8.
  ProgramRun run = Cloud({"--master-key", MasterKey(), "get-config"});
  json::JsonDocument config;
  config.ParseLooseKeys(run.output);
  return config;
}

std::string Signed(const char* name) { return std::string(QXTXT_SIGNATURES) + "/" + name; }

// A release published as an operator publishes it, by the program built with
// the tests' release key, which checks the signature before it sends it.
TEST(CloudProgram, AReleaseIsPublishedBesideTheOtherParameters) {
  RequireService();
  // A branch with other members and another application's branch are set first, to see that
  // publishing keeps both.
  SetServiceConfig(R"({"qxtxt":{"ver":1,"adtxt":"点击这里","sha256":"old"},"other":{"ver":9,"down":"x"}})");
  // The program built with the tests' release key publishes version 2 of "qxtxt" with the release
  // program, its DER signature and the update message.
  ProgramRun run = batch_test::RunProgram({QXTXT_CLOUD_TEST_KEY_PROGRAM, "--server", kServiceUrl, "--master-key",
                                           MasterKey(), "publish", "qxtxt", "2", QXTXT_RELEASE_PROGRAM,
                                           Signed("v2.sig.der"), "1. 更快"});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.error, "") << "the signature was checked, so there is no note";
  const std::string url = run.output.substr(run.output.find("http://"));
  json::JsonDocument config = ServiceConfig();
  EXPECT_EQ(config.GetIntegerAt(std::string_view("params.qxtxt.ver")), 2);
  // dweb is written as a boolean false, not left out.
  EXPECT_EQ(config.KindAt(std::string_view("params.qxtxt.dweb")), json::JsonKind::Bool);
  EXPECT_FALSE(config.GetBoolAt(std::string_view("params.qxtxt.dweb")));
  EXPECT_EQ(config.GetStringAt(std::string_view("params.qxtxt.down")) + "\n", url);
  EXPECT_EQ(config.GetStringAt(std::string_view("params.qxtxt.upmsg")), "1. 更快");
  EXPECT_EQ(config.GetStringAt(std::string_view("params.qxtxt.sig")), FileContent(Signed("v2.sig")));
  EXPECT_EQ(config.GetStringAt(std::string_view("params.qxtxt.adtxt")), "点击这里");
  EXPECT_EQ(config.GetIntegerAt(std::string_view("params.other.ver")), 9);
  EXPECT_EQ(config.GetStringAt(std::string_view("params.other.down")), "x");
  // The newline is cut off, and the published file must match the release program byte for byte.
  run = Cloud({"download", url.substr(0, url.size() - 1)});
  EXPECT_EQ(run.output, FileContent(QXTXT_RELEASE_PROGRAM));

  // release-statement is run without --server; it prints the statement the tests' signature was
  // made over.
  run = batch_test::RunProgram({QXTXT_CLOUD_PROGRAM, "release-statement", "qxtxt", "2", QXTXT_RELEASE_PROGRAM});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.output, FileContent(Signed("v2.sig.statement"))) << "the statement the tests' openssl signed";
  ResetServiceConfig();
}

TEST(CloudProgram, AReleaseThatWouldBeRefusedIsNotPublished) {
  RequireService();
  // Reset first so the case loop starts from an empty branch.
  ResetServiceConfig();
  const struct {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {"signed by another key", {"qxtxt", "2", QXTXT_RELEASE_PROGRAM, Signed("stranger.sig.der")}, 1},
      {"signed for another version", {"qxtxt", "2", QXTXT_RELEASE_PROGRAM, Signed("v1.5.sig.der")}, 1},
      {"signed for another application", {"qxtxt", "2", QXTXT_RELEASE_PROGRAM, Signed("other-app.sig.der")}, 1},
      {"a signature file that is no signature", {"qxtxt", "2", QXTXT_RELEASE_PROGRAM, QXTXT_RELEASE_PROGRAM}, 1},
      {"no program", {"qxtxt", "2", "/no/such/program", Signed("v2.sig.der")}, 1},
      {"a version that is no number", {"qxtxt", "two", QXTXT_RELEASE_PROGRAM, Signed("v2.sig.der")}, 2},
      {"a version of no value", {"qxtxt", "0", QXTXT_RELEASE_PROGRAM, Signed("v2.sig.der")}, 2},
      {"a version the service cannot keep", {"qxtxt", "2.00000000000001", QXTXT_RELEASE_PROGRAM, Signed("v2.sig.der")}, 2},
  };
  // Forgotten after the reset, so an empty list at the end shows the loop itself sent nothing.
  ForgetReceivedRequests();
  for (const auto& c : cases) {
    std::vector<std::string> argv = {QXTXT_CLOUD_TEST_KEY_PROGRAM, "--server", kServiceUrl, "--master-key", MasterKey(),
                                     "publish"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProgramRun run = batch_test::RunProgram(argv);
    // Refused signatures and unreadable files end with exit code 1, unusable version operands with
    // 2.
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.error;
    EXPECT_EQ(run.output, "") << c.what;
  }
  EXPECT_TRUE(ReceivedRequests().empty()) << "nothing is sent for a release that would be refused";
}

// The program carries the master key: it checks the certificate of an
// https:// service unless told not to.
TEST(CloudProgram, CertificatesAreCheckedUnlessInsecure) {
  if (!http_test::TlsAvailable()) GTEST_SKIP() << "no TLS test server in this build";
  http_test::TestServer service(
      [](const auto&) { return http_test::Reply{http_test::Response(200, "OK", {}, R"({"params":{}})")}; },
      http_test::Transport::kTls);
  // Without --insecure the TLS test server's certificate does not pass the check, so the program
  // fails and prints nothing.
  ProgramRun run = batch_test::RunProgram({QXTXT_CLOUD_PROGRAM, "--server", service.Url(""), "get-config"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, "");
  run = batch_test::RunProgram({QXTXT_CLOUD_PROGRAM, "--insecure", "--server", service.Url(""), "get-config"});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.output, "{\"params\":{}}\n");
  // Only the --insecure run got far enough to be recorded.
  EXPECT_EQ(service.Requests().size(), 1u) << "the first request never got past the handshake";
}

TEST(CloudProgram, AWrongCommandLineSendsNothing) {
  // An empty command line, an unknown command, missing or surplus operands, JSON that is no object
  // or no JSON, a bare --server, an unknown option and a non-ASCII id.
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
    // Each one is a usage error: exit code 2, nothing printed, a message on standard error
    // starting with the program's name.
    EXPECT_EQ(run.exit_code, 2) << run.error;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error.rfind("qxtxt-cloud: ", 0), 0u) << run.error;
  }
  EXPECT_TRUE(ReceivedRequests().empty());
  const ProgramRun help = batch_test::RunProgram({QXTXT_CLOUD_PROGRAM, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("Usage:"), std::string::npos);
  EXPECT_NE(help.output.find("--version"), std::string::npos);
  // --version answers even with a server given, without sending anything, as the check below
  // shows.
  const ProgramRun version = batch_test::RunProgram({QXTXT_CLOUD_PROGRAM, "--server", kServiceUrl, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output, std::string("qxtxt-cloud (穹溪文本处理工具) ") + QXTXT_VERSION + "\n");
  EXPECT_EQ(version.error, "");
  EXPECT_TRUE(ReceivedRequests().empty());
}

}  // namespace

/*
 * Unit tests of cloud file handling that need no live service: percent encoding of names, loading
 * a file from disk by path, refusals made locally without a request, uploads and deletes against a
 * scripted TestServer, and the member order of CloudAcl's JSON. Names are code page 936 text, so
 * Gbk converts UTF-8 literals into the bytes the code expects.
 */
#include "cloud/cloud_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cloud/cloud_acl.h"
#include "cloud/cloud_object.h"
#include "cloud/cloud_settings.h"
#include "platform/code_page.h"
#include "tests/http/test_server.h"

namespace {

using http_test::Response;
using http_test::TestServer;

std::string Gbk(const char* utf8) { return platform::Utf8ToCp936(utf8); }

// A code page 936 name is escaped as its UTF-8 bytes in upper-case hex, and PercentDecode turns
// those bytes back into code page 936.
TEST(PercentEncode, KeepsOnlyLettersDigitsDashAndDot) {
  struct Case {
    std::string text;
    const char* encoded;
  } cases[] = {
      {"Report-2024.v2.txt", "Report-2024.v2.txt"},
      {"a b.txt", "a%20b.txt"},
      {"a/b_c~d+e", "a%2Fb%5Fc%7Ed%2Be"},
      {Gbk("中.txt"), "%E4%B8%AD.txt"},
      {"\x7F!", "%7F%21"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cloud::PercentEncode(c.text), c.encoded);
    EXPECT_EQ(cloud::PercentDecode(c.encoded), c.text) << c.encoded;
  }
  // Escapes that are cut short or not hex stay as written.
  EXPECT_EQ(cloud::PercentDecode("100%"), "100%");
  EXPECT_EQ(cloud::PercentDecode("%zz%4"), "%zz%4");
  // Lower-case hex is accepted when decoding.
  EXPECT_EQ(cloud::PercentDecode("%e4%b8%ad"), Gbk("中"));
  EXPECT_EQ(cloud::PercentDecode(Gbk("中.txt")), Gbk("中.txt")) << "bytes that are no escape stay as they are";
  EXPECT_EQ(cloud::PercentDecode(Gbk("文%E4%B8%AD%20") + "x"), Gbk("文中 x"));
}

TEST(CloudFile, LoadFromFileNamesTheFileAfterTheLastSeparator) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qxtxt-cloud-file-test";
  std::filesystem::create_directories(folder);
  // The length-taking string constructor keeps the embedded NUL, so all 6 bytes are written.
  std::ofstream(folder / "cat.png", std::ios::binary) << std::string("\x89PNG\0\x01", 6);
  // An empty file, which LoadFromFile must refuse.
  std::ofstream(folder / "empty.txt", std::ios::binary);
  const std::string dir = folder.string();
  std::string backslashed = dir;
  // LoadFromFile rewrites the path in place with every '/' turned into '\\', so the expected
  // rewrites are built the same way.
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  struct Case {
    std::string path, rewritten, name;
    bool loaded;
    size_t size;
  } cases[] = {
      {dir + "/cat.png", backslashed + "\\cat.png", "cat.png", true, 6},
      {dir + "/empty.txt", backslashed + "\\empty.txt", "empty.txt", false, 0},
      {dir + "/missing.txt", backslashed + "\\missing.txt", "missing.txt", false, 0},
      {"C:/photos/cat.png", "C:\\photos\\cat.png", "cat.png", false, 0},
      {"C:\\photos/x\\y.png", "C:\\photos\\x\\y.png", "y.png", false, 0},
      {"cat.png", "cat.png", "", false, 0},
  };
  for (Case& c : cases) {
    cloud::CloudFile file;
    text::Text path = c.path;
    // An empty, missing or bare-name file fails to load, but the name after the last separator of
    // either kind is still taken; a bare name with no separator gets no name.
    EXPECT_EQ(file.LoadFromFile(path), c.loaded) << c.path;
    EXPECT_EQ(path, c.rewritten);
    EXPECT_EQ(file.GetName(), c.name) << c.path;
    text::Text error;
    // A failed load leaves no data.
    EXPECT_EQ(file.GetData(error).size(), c.size) << c.path;
  }
  std::filesystem::remove_all(folder);
}

// The path is a text like any other, in code page 936: a folder or file
// named in Chinese opens, and the name is encoded once for the service.
TEST(CloudFile, LoadFromFileTakesAChinesePath) {
  // u8 paths create the Chinese folder and file names through Unicode, whatever the locale.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / u8"qxtxt-云文件";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / u8"中文名.txt", std::ios::binary) << "data";
  const std::u8string utf8 = (folder / u8"中文名.txt").u8string();
  // The UTF-8 path is converted to code page 936, the form that LoadFromFile takes.
  text::Text path = Gbk(reinterpret_cast<const char*>(utf8.c_str()));
  cloud::CloudFile file;
  EXPECT_TRUE(file.LoadFromFile(path));
  EXPECT_EQ(file.GetName(), Gbk("中文名.txt"));
  // Escaping the stored name once gives UTF-8 escapes and no "%25", so the name was not escaped
  // twice.
  EXPECT_EQ(cloud::PercentEncode(file.GetName()), "%E4%B8%AD%E6%96%87%E5%90%8D.txt");
  text::Text error;
  EXPECT_EQ(file.GetData(error), (text::ByteArray{'d', 'a', 't', 'a'}));
  std::filesystem::remove_all(folder);
}

TEST(CloudFile, WhatIsMissingSaysSoWithoutARequest) {
  cloud::ReleaseSettings();  // no application id: a request would be refused with a message of its own
  cloud::CloudFile file;
  // Empty data or an empty name is refused.
  EXPECT_FALSE(file.SetData("a.txt", {}));
  EXPECT_FALSE(file.SetData("", {1}));
  EXPECT_TRUE(file.SetData("a.txt", {'h', 'i'}));
  EXPECT_FALSE(file.SetUrl(""));
  text::Text error;
  // The bytes are still local, so GetData returns them without a request.
  EXPECT_EQ(file.GetData(error), (text::ByteArray{'h', 'i'}));
  // With no url, Delete fails with a local message.
  EXPECT_FALSE(file.Delete(error));
  EXPECT_EQ(error, Gbk("文件还未上传"));
  cloud::CloudFile empty;
  EXPECT_TRUE(empty.GetData(error).empty());
  EXPECT_EQ(error, Gbk("文件不存在"));
  // A relative url is accepted.
  EXPECT_TRUE(file.SetUrl("/files/10001/a.txt"));
  error = "kept";
  EXPECT_TRUE(file.Upload(error)) << "a file with a url counts as uploaded";
  EXPECT_EQ(error, "kept");
}

TEST(CloudFile, UploadTakesTheUrlFromTheReplyAndDeleteUsesTheServiceForm) {
  // The first reply has no url, so the first Upload must fail; the second supplies one.
  std::vector<std::string> replies = {R"({"name":"0a_a b.txt"})",
                                      R"({"url":"URL/files/10001/0a_a%20b.txt","name":"0a_a b.txt"})", "", ""};
  size_t next = 0;
  TestServer server([&](const auto&) {
    const size_t reply = next++;
    // The second request, the upload that succeeds, gets 201; the others get 200.
    return http_test::Reply{Response(reply == 1 ? 201 : 200, "OK", {}, replies[reply])};
  });
  const std::string base = server.Url("");
  // The placeholder becomes the server's base url once its port is known.
  replies[1].replace(replies[1].find("URL"), 3, base);
  cloud::Settings().deviceId = "device";
  // "mk" is the master key that the delete requests must carry.
  cloud::QXInit("10001", "mk", 0, "", base);
  cloud::CloudFile file;
  file.SetData("a b.txt", {'x'});
  text::Text error;
  EXPECT_FALSE(file.Upload(error)) << "a reply without a url";
  EXPECT_EQ(error, Gbk("上传回复中没有文件地址"));
  EXPECT_EQ(file.GetUrl(), "");
  ASSERT_TRUE(file.Upload(error));
  EXPECT_EQ(file.GetUrl(), base + "/files/10001/0a_a%20b.txt");
  EXPECT_EQ(file.GetName(), "a b.txt");
  EXPECT_TRUE(file.Delete(error));
  cloud::CloudFile relative;
  relative.SetUrl("/files/10001/sub/x.txt");
  EXPECT_TRUE(relative.Delete(error));

  const auto requests = server.Requests();
  // Two uploads and two deletes; the first request is the upload that failed.
  ASSERT_EQ(requests.size(), 4u);
  // Uploads post to "/files/" plus the escaped local name, without the application id.
  EXPECT_EQ(requests[1].request_line, "POST /files/a%20b.txt HTTP/1.1");
  EXPECT_EQ(requests[1].body, "x");
  EXPECT_EQ(requests[1].Value("Content-Type"), "application/json");
  // The delete names the stored file from the url's last segment, not the local name.
  EXPECT_EQ(requests[2].request_line, "DELETE /files/0a_a%20b.txt HTTP/1.1");
  EXPECT_EQ(requests[2].Value("X-Parse-Master-Key"), "mk");
  EXPECT_EQ(requests[2].Value("Content-Type"), "text/plain") << "the type of the url the file has, not of the path";
  EXPECT_EQ(requests[3].request_line, "DELETE /files/10001/sub/x.txt HTTP/1.1") << "not a stored name: as it is";
  EXPECT_EQ(requests[3].Value("Content-Type"), "text/plain");
  // Releases the settings so later tests do not inherit this server's url.
  cloud::ReleaseSettings();
}

// Setting a member that already exists changes its value in place, so members and their keys keep
// the order in which they were first set.
TEST(CloudAcl, MembersInTheOrderTheyWereFirstSet) {
  cloud::CloudObject user;
  user.Create("_User");
  user.SetObjectId("u2");
  cloud::CloudAcl acl;
  EXPECT_EQ(acl.ToJsonText(), "{}");
  // SetReadWriteForId writes "write" before "read".
  acl.SetReadWriteForId("u1");
  acl.SetPublicRead(true);
  EXPECT_EQ(acl.ToJsonText(), R"({"u1":{"write":true,"read":true},"*":{"read":true}})");
  acl.SetPublicWrite(false);
  acl.SetRead(user, true);
  acl.SetWrite(user, false);
  // u2 already has "read" then "write", so SetReadWrite keeps that order.
  acl.SetReadWrite(user);
  EXPECT_EQ(acl.ToJsonText(), R"({"u1":{"write":true,"read":true},"*":{"read":true,"write":false},)"
                              R"("u2":{"read":true,"write":true}})");
}

}  // namespace

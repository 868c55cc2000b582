// Cloud files against the real Parse Server (fixture CloudService).
#include <gtest/gtest.h>

#include "cloud/cloud_file.h"
#include "cloud/cloud_settings.h"
#include "platform/code_page.h"
#include "tests/cloud/cloud_service.h"

namespace {

using namespace cloud_test;

// Each test needs the live service, starts from released settings and connects without the master
// key; TearDown releases the settings so later tests inherit no connection.
class CloudFileService : public ::testing::Test {
 protected:
  void SetUp() override {
    RequireService();
    cloud::ReleaseSettings();
    Connect(false);
  }
  void TearDown() override { cloud::ReleaseSettings(); }
  static void Connect(bool withMasterKey) {
    // An empty master key connects as an ordinary client.
    cloud::QXInit(kApplicationId, withMasterKey ? MasterKey() : "", 1, "qxtxt", kServiceUrl);
  }
};

TEST_F(CloudFileService, UploadedDownloadedByteForByteAndDeleted) {
  text::ByteArray bytes;
  // i * 7 wraps to uint8, and since 7 and 256 share no factor, the first 256 values already cover
  // every byte, zero included, so binary data makes the round trip.
  for (int i = 0; i < 3000; ++i) bytes.push_back(std::uint8_t(i * 7));
  cloud::CloudFile file;
  ASSERT_TRUE(file.SetData("a b.txt", bytes));
  text::Text error;
  ASSERT_TRUE(file.Upload(error)) << error;
  const text::Text url = file.GetUrl();
  const text::Text folder = std::string(kServiceUrl) + "/files/" + kApplicationId + "/";
  ASSERT_EQ(url.substr(0, folder.size()), folder);
  // The stored name gets a prefix that ends in "_", and the space is percent-encoded in the url.
  EXPECT_EQ(url.substr(url.size() - 10), "_a%20b.txt");
  EXPECT_EQ(file.GetName(), "a b.txt");

  ForgetReceivedRequests();
  cloud::CloudFile addressed;
  addressed.SetUrl(url);
  EXPECT_EQ(addressed.GetData(error), bytes) << error;
  // The download request targets the url's path on the service.
  EXPECT_EQ(ReceivedRequests().at(0).target, url.substr(std::string(kServiceUrl).size()));

  EXPECT_FALSE(addressed.Delete(error));
  EXPECT_EQ(error, "Permission denied") << "deleting a file takes the master key";
  Connect(true);
  ForgetReceivedRequests();
  EXPECT_TRUE(addressed.Delete(error)) << error;
  // Deleting drops the application id: the target is "/files/" plus only the stored name.
  EXPECT_EQ(ReceivedRequests().at(0).target, "/files/" + url.substr(folder.size()));
  EXPECT_EQ(addressed.GetUrl(), url) << "the url stays";
  error.clear();
  EXPECT_TRUE(addressed.GetData(error).empty());
  EXPECT_EQ(error, platform::Utf8ToCp936("文件下载失败")) << "the service answers a bare \"File not found.\"";
}

// These cases show the names and data the service refuses: a code page 936 name, a plus sign, an
// html extension and empty data.
TEST_F(CloudFileService, RefusalsCarryTheServiceErrorText) {
  struct Case {
    std::string name;
    text::ByteArray bytes;
    const char* error;
  } cases[] = {
      {platform::Utf8ToCp936("中文.txt"), {'x'}, "Filename contains invalid characters."},
      {"a+b.txt", {'x'}, "Filename contains invalid characters."},
      {"page.html", {'x'}, "File upload of extension html is disabled."},
      {"empty.txt", {}, "Invalid file upload."},
  };
  for (const Case& c : cases) {
    cloud::CloudFile file;
    file.SetData(c.name, c.bytes);
    text::Text error;
    EXPECT_FALSE(file.Upload(error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(file.GetUrl(), "") << "a later Upload tries again";
  }
}

}  // namespace

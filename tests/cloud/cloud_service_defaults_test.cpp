// What the client reports from a Parse Server with its own defaults, which
// let no client create a class or upload a file without a session (fixture
// CloudServiceDefaults, port 1338).
#include <gtest/gtest.h>

#include "cloud/cloud_file.h"
#include "cloud/cloud_object.h"
#include "cloud/cloud_settings.h"
#include "tests/cloud/cloud_service.h"

namespace {

using namespace cloud_test;

TEST(CloudServiceDefaults, NewClassesAndPublicUploadsAreRefused) {
  RequireService(kDefaultsServiceUrl);
  cloud::QXInit(kApplicationId, "", 1, "qxtxt", kDefaultsServiceUrl);
  cloud::CloudObject object;
  object.Create("NeverCreatedByTheMasterKey", false);
  object.SetNumber("points", 10);
  text::Text id, error;
  EXPECT_FALSE(object.Save(id, error));
  EXPECT_EQ(error, "Permission denied");
  EXPECT_EQ(id, "");

  cloud::CloudFile file;
  file.SetData("a.txt", {'x'});
  EXPECT_FALSE(file.Upload(error));
  EXPECT_EQ(error, "File upload by public is disabled.");
  cloud::ReleaseSettings();
}

}  // namespace

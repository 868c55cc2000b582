// Cloud objects, files and access lists against the real Parse Server
// (fixture CloudService).
#include <gtest/gtest.h>

#include "cloud/cloud_acl.h"
#include "cloud/cloud_file.h"
#include "cloud/cloud_object.h"
#include "cloud/cloud_settings.h"
#include "platform/code_page.h"
#include "tests/cloud/cloud_service.h"

namespace {

using namespace cloud_test;
using namespace std::chrono;

std::string Gbk(const char* utf8) { return platform::Utf8ToCp936(utf8); }

// TearDown also clears the current user, which some tests set.
class CloudObjectService : public ::testing::Test {
 protected:
  void SetUp() override {
    RequireService();
    cloud::ReleaseSettings();
    Connect(false);
  }
  void TearDown() override {
    cloud::ReleaseSettings();
    cloud::CurrentUserId().clear();
  }
  static void Connect(bool withMasterKey) {
    cloud::QXInit(kApplicationId, withMasterKey ? MasterKey() : "", 1, "qxtxt", kServiceUrl);
  }

  // A saved object of `className` with the given members (JSON in UTF-8).
  static cloud::CloudObject Saved(const char* className, const char* members) {
    cloud::CloudObject object;
    object.Create(className, false);
    // The members are converted from UTF-8 to code page 936, the text the object stores.
    object.LoadJsonText(Gbk(members));
    text::Text id, error;
    // EXPECT rather than ASSERT, so an object is still returned when the save fails.
    EXPECT_TRUE(object.Save(id, error)) << error;
    return object;
  }

  static cloud::CloudObject Fetched(const char* className, const text::Text& id, bool& found, text::Text& error) {
    cloud::CloudObject object;
    object.Create(className, false);
    object.SetObjectId(id);
    found = object.Fetch(error);
    return object;
  }
};

TEST_F(CloudObjectService, EveryTypedValueMakesTheRoundTrip) {
  cloud::CloudObject owner = Saved("Player", R"({"nick":"穹溪"})");
  cloud::CloudFile photo;
  // The data includes a NUL and 0xFF, to check that binary bytes survive.
  photo.SetData("cat photo.png", {0x89, 'P', 'N', 'G', 0, 0xFF});
  text::Text error;
  ASSERT_TRUE(photo.Upload(error)) << error;
  const cloud::DateTime when = local_days{year(2024) / 3 / 7} + hours(9) + minutes(5) + seconds(1);
  cloud::CloudAcl acl;
  acl.SetPublicRead(true);
  acl.SetPublicWrite(true);

  cloud::CloudObject score;
  score.Create("Score", false);
  score.SetText("name", Gbk("张三，你好"));
  score.SetNumber("points", 10.5);
  score.SetBool("vip", true);
  score.SetNumber("likes", 1);
  score.SetPointer("owner", owner);
  score.SetDate("when", when);
  score.SetFile("photo", photo);
  score.SetEmptyArray("tags");
  score.AddText("tags", "a");
  score.AddText("tags", Gbk("中"));
  score.AddNumber("scores", 1);
  score.AddNumber("scores", 2.5);
  ASSERT_TRUE(score.SetJson("extra", R"({"k":[1,{"m":"x"}]})"));
  score.SetAcl(acl);
  // Forgotten here so that request 0 below is this save.
  ForgetReceivedRequests();
  text::Text id;
  ASSERT_TRUE(score.Save(id, error)) << error;
  ASSERT_EQ(ReceivedRequests().at(0).method, "POST");
  EXPECT_EQ(ReceivedRequests().at(0).target, "/classes/Score");
  // The ids this service hands out are 10 characters long.
  EXPECT_EQ(id.size(), 10u);
  EXPECT_EQ(score.GetObjectId(), id);
  EXPECT_EQ(score.GetClassName(), "Score");
  const cloud::DateTime created = score.GetCreatedAt();
  // The clock's UTC seconds, taken as local and shifted by kLocalOffset, give local now; five
  // minutes allows for clock skew.
  const cloud::DateTime now =
      local_seconds{duration_cast<seconds>(system_clock::now().time_since_epoch())} + cloud::kLocalOffset;
  EXPECT_LT(abs(created - now), minutes(5)) << "the service's time, read as UTC+8";

  bool found = false;
  cloud::CloudObject copy = Fetched("Score", id, found, error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(copy.GetText("name"), Gbk("张三，你好"));
  EXPECT_EQ(copy.GetNumber("points"), 10.5);
  EXPECT_TRUE(copy.GetBool("vip"));
  EXPECT_EQ(copy.GetDate("when"), when);
  EXPECT_EQ(copy.GetCreatedAt(), created);
  // A newly created object has updatedAt equal to createdAt.
  EXPECT_EQ(copy.GetUpdatedAt(), created);
  // Paths index arrays with [n] and walk objects, the ACL included, with dots.
  EXPECT_EQ(copy.GetText("tags[1]"), Gbk("中"));
  EXPECT_EQ(copy.GetNumber("scores[1]"), 2.5);
  EXPECT_EQ(copy.GetText("extra.k[1].m"), "x");
  EXPECT_TRUE(copy.GetBool("ACL.*.write"));
  cloud::CloudObject pointed = copy.GetPointer("owner");
  // GetPointer gives only the class and id, so Fetch is needed to read the owner's members.
  ASSERT_TRUE(pointed.Fetch(error)) << error;
  EXPECT_EQ(pointed.GetText("nick"), Gbk("穹溪"));
  EXPECT_EQ(copy.GetFile("photo").GetUrl(), photo.GetUrl()) << "the name the file value carries is the stored one";
  EXPECT_EQ(copy.GetFile("photo").GetData(error), (text::ByteArray{0x89, 'P', 'N', 'G', 0, 0xFF})) << error;

  copy.SetText("name", Gbk("李四"));
  // Increment sends an operation, not a value; the stored 1 plus 2 gives the 3 checked below.
  copy.Increment("likes", 2);
  ForgetReceivedRequests();
  text::Text sameId;
  ASSERT_TRUE(copy.Save(sameId, error)) << error;
  EXPECT_EQ(ReceivedRequests().at(0).method, "PUT");
  EXPECT_EQ(ReceivedRequests().at(0).target, "/classes/Score/" + id);
  EXPECT_EQ(sameId, id);
  EXPECT_EQ(copy.GetNumber("likes"), 3) << "the service's reply is merged in";
  EXPECT_EQ(copy.GetCreatedAt(), created);
  EXPECT_GE(copy.GetUpdatedAt(), created);
  // The first object, fetched again, sees the change made through its copy.
  ASSERT_TRUE(score.Fetch(error)) << error;
  EXPECT_EQ(score.GetText("name"), Gbk("李四"));
  EXPECT_EQ(score.GetNumber("likes"), 3);

  text::Text deleteId;
  ASSERT_TRUE(score.Delete(deleteId, error)) << error;
  EXPECT_EQ(deleteId, id);
  error.clear();
  // Fetching a deleted object fails with the service's message and leaves the local members
  // untouched.
  EXPECT_FALSE(score.Fetch(error));
  EXPECT_EQ(error, "Object not found.");
  EXPECT_EQ(score.GetText("name"), Gbk("李四")) << "a failed fetch changes nothing";
  // Deleting the uploaded file takes the master key.
  Connect(true);
  EXPECT_TRUE(photo.Delete(error)) << error;
}

TEST_F(CloudObjectService, AFailedSaveLeavesTheObjectAsItWas) {
  cloud::CloudObject score = Saved("Score", R"({"points":1})");
  // The current user is set for both new objects below.
  cloud::CurrentUserId() = "someone";
  for (bool isNew : {true, false}) {
    cloud::CloudObject object;
    object.Create("Score");
    // The saved JSON brings an objectId, so this object is saved with a PUT, not a POST.
    if (!isNew) object.LoadJsonText(score.ToJsonText());
    // Text in a column the service holds as Number makes both saves fail on the schema.
    object.SetText("points", "ten");
    const text::Text before = object.ToJsonText();
    text::Text id = "kept", error;
    EXPECT_FALSE(object.Save(id, error));
    EXPECT_EQ(error, "schema mismatch for Score.points; expected Number but got String");
    EXPECT_EQ(object.ToJsonText(), before) << (isNew ? "POST" : "PUT");
    // A failed POST leaves the id empty, and a failed PUT gives the object's existing id.
    EXPECT_EQ(id, isNew ? "" : score.GetObjectId());
  }
}

TEST_F(CloudObjectService, AnAccessListKeepsOtherClientsOut) {
  // The saved object's ACL names only this user, with no public entry, as the checks below show.
  cloud::CurrentUserId() = "ownerOnly";
  cloud::CloudObject secret;
  secret.Create("Secret");
  secret.SetText("note", Gbk("只给主人看"));
  text::Text id, error;
  ASSERT_TRUE(secret.Save(id, error)) << error;
  EXPECT_TRUE(secret.GetBool("ACL.ownerOnly.read"));

  bool found = true;
  // Without the master key, this fetch has no session for the one user the list allows.
  Fetched("Secret", id, found, error);
  EXPECT_FALSE(found) << "another client without a session";
  EXPECT_EQ(error, "Object not found.");
  text::Text deleteId = id;
  // Deleting through the saving object is refused too, with the same message.
  EXPECT_FALSE(secret.Delete(deleteId, error));
  EXPECT_EQ(error, "Object not found.");

  // With the master key the fetch passes the list and shows the entries that were saved.
  Connect(true);
  cloud::CloudObject seen = Fetched("Secret", id, found, error);
  ASSERT_TRUE(found) << "the master key passes every access list: " << error;
  EXPECT_EQ(seen.GetText("note"), Gbk("只给主人看"));
  EXPECT_TRUE(seen.GetBool("ACL.ownerOnly.write"));
  EXPECT_FALSE(seen.GetBool("ACL.*.read"));
  EXPECT_TRUE(secret.Delete(deleteId, error)) << error;
}

}  // namespace

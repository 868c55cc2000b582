/*
 * Unit tests of CloudObject that need no live service. They cover lookups by dotted path, which
 * give a value only when the member is of the asked kind, and LoadJsonText, which keeps the class
 * name. They also cover Clone, which shares the document, and the JSON shapes the service expects
 * for pointers, dates, files, increments, arrays and access lists. The last group sends Save,
 * Fetch and Delete to a scripted TestServer and checks the requests that reach it and how the
 * replies merge into the object.
 */
#include "cloud/cloud_object.h"

#include <gtest/gtest.h>

#include "cloud/cloud_acl.h"
#include "cloud/cloud_file.h"
#include "cloud/cloud_request.h"
#include "cloud/cloud_settings.h"
#include "platform/code_page.h"
#include "tests/http/test_server.h"

namespace {

using http_test::Response;
using http_test::TestServer;

std::string Gbk(const char* utf8) { return platform::Utf8ToCp936(utf8); }

TEST(CloudObject, LookupsFollowTheKindOfTheMember) {
  cloud::CloudObject object;
  // The JSON is converted to code page 936, the text the object stores.
  object.LoadJsonText(platform::Utf8ToCp936(
      R"({"p":{"text":"中文","int":2,"real":2.5,"numtext":"2","yes":true,"no":false,"one":1,"truetext":"true",)"
      R"("null":null,"obj":{},"arr":[1]}})"));
  struct Case {
    const char* path;
    std::string text;
    double number;
    bool truth;
  } cases[] = {
      {"p.text", platform::Utf8ToCp936("中文"), 0, false},
      {"p.int", "", 2, false},
      {"p.real", "", 2.5, false},
      {"p.numtext", "2", 0, false},
      {"p.yes", "", 0, true},
      {"p.no", "", 0, false},
      {"p.one", "", 1, false},
      {"p.truetext", "true", 0, false},
      {"p.null", "", 0, false},
      {"p.obj", "", 0, false},
      {"p.arr", "", 0, false},
      {"p.missing.deeper", "", 0, false},
  };
  // There is no conversion between kinds: "2" as text reads as number 0, 1 reads as false, and
  // "true" as text reads as false; null, objects, arrays and missing paths give empty, 0 and
  // false.
  for (const Case& c : cases) {
    EXPECT_EQ(object.GetText(c.path), c.text) << c.path;
    EXPECT_EQ(object.GetNumber(c.path), c.number) << c.path;
    EXPECT_EQ(object.GetBool(c.path), c.truth) << c.path;
  }
  EXPECT_EQ(object.GetText("p.missing.deeper"), "") << "a lookup that added members still reads as missing";
}

TEST(CloudObject, LoadJsonTextKeepsTheClassName) {
  cloud::CloudObject object;
  object.LoadJsonText(R"({"className":"Score","points":1})");
  // The class name survives loading JSON that has none.
  EXPECT_EQ(object.GetText("className"), "Score");
  object.LoadJsonText(R"({"points":2})");
  EXPECT_EQ(object.GetText("className"), "Score");
  EXPECT_EQ(object.GetNumber("points"), 2);
  // Text that is not JSON leaves no points member behind.
  object.LoadJsonText("not json");
  EXPECT_EQ(object.GetNumber("points"), 0);
}

TEST(CloudObject, CloneSharesTheDocument) {
  cloud::CloudObject object;
  object.LoadJsonText(R"({"a":1})");
  std::unique_ptr<cloud::CloudObject> copy = object.Clone();
  // A clone carries no access list for the current user.
  EXPECT_FALSE(copy->AclForCurrentUser());
  // A change written through the clone's document shows in the original, so both use one document.
  copy->Data().SetIntegerAt(std::string_view("a"), 5);
  EXPECT_EQ(object.GetNumber("a"), 5);
}

TEST(CloudObject, TypedValuesInTheServiceShapes) {
  cloud::CloudObject target;
  target.Create("Player");
  target.SetObjectId("p1");
  cloud::CloudFile file;
  file.SetUrl("http://127.0.0.1:1337/files/10001/0a_a%20b.txt");
  cloud::CloudAcl acl;
  acl.SetPublicRead(true);

  cloud::CloudObject object;
  // Create returns false here, yet ToJsonText below still shows the class name.
  EXPECT_FALSE(object.Create("Score", false));
  object.SetPointer("owner", target);
  // 32701 s is 09:05:01 local, written below as 01:05:01Z.
  object.SetDate("when", std::chrono::local_days{std::chrono::year(2024) / 3 / 7} + std::chrono::seconds(32701));
  object.SetFile("photo", file);
  // Increment on a member that does not exist yet writes an __op with its amount, negative amounts
  // too.
  object.Increment("likes", 2);
  object.Increment("debt", -5);
  // The first AddNumber creates the array, and later calls append to it.
  object.AddNumber("scores", 1);
  object.AddNumber("scores", 2.5);
  object.SetEmptyArray("tags");
  object.AddText("tags", Gbk("中"));
  EXPECT_TRUE(object.SetJson("extra", R"({"k":[1,{"m":"x"}]})"));
  // A bare number counts as JSON; an empty text, broken JSON, or two values are refused.
  EXPECT_TRUE(object.SetJson("n", "5"));
  for (const char* bad : {"", "{bad", "1,2", "{} {}"}) EXPECT_FALSE(object.SetJson("n", bad)) << bad;
  object.SetAcl(acl);
  // Members appear in the order they were set, after the class name.
  EXPECT_EQ(object.ToJsonText(),
            Gbk(R"({"className":"Score",)"
                R"("owner":{"__type":"Pointer","className":"Player","objectId":"p1"},)"
                R"("when":{"__type":"Date","iso":"2024-03-07T01:05:01.000Z"},)"
                R"("photo":{"__type":"File","name":"0a_a b.txt","url":"http://127.0.0.1:1337/files/10001/0a_a%20b.txt"},)"
                R"("likes":{"__op":"Increment","amount":2},"debt":{"__op":"Increment","amount":-5},)"
                R"("scores":[1,2.5],"tags":["中"],"extra":{"k":[1,{"m":"x"}]},"n":5,"ACL":{"*":{"read":true}}})"));
}

// A file value's name is the url's last segment, its escapes undone.
TEST(CloudObject, FileValueNamesTheUrlsLastSegment) {
  const struct {
    std::string url, name;
  } cases[] = {
      {"http://127.0.0.1:1337/files/10001/0a_a%20b.txt", "0a_a b.txt"},
      {"/files/10001/" + Gbk("中.txt"), Gbk("中.txt")},
      {"/files/10001/%E4%B8%AD" + Gbk("文"), Gbk("中文")},
      {"/files/10001/", ""},
      {"no-slash.txt", ""},
  };
  for (const auto& c : cases) {
    cloud::CloudFile file;
    file.SetUrl(c.url);
    cloud::CloudObject object;
    object.Create("Score", false);
    object.SetFile("f", file);
    EXPECT_EQ(object.GetText("f.name"), c.name) << c.url;
    EXPECT_EQ(object.GetText("f.url"), c.url);
  }
}

TEST(CloudObject, ReadingTypedValuesBack) {
  cloud::CloudObject object;
  object.LoadJsonText(R"({"owner":{"__type":"Pointer","className":"Player","objectId":"p1"},)"
                      R"("photo":{"__type":"File","name":"n.txt","url":"/files/10001/n.txt"},)"
                      R"("createdAt":"2024-03-07T01:05:01.000Z","updatedAt":"broken"})");
  cloud::CloudObject owner = object.GetPointer("owner");
  // The pointed-to object carries no access list for the current user.
  EXPECT_FALSE(owner.AclForCurrentUser());
  EXPECT_EQ(owner.GetClassName(), "Player");
  EXPECT_EQ(owner.GetObjectId(), "p1");
  EXPECT_EQ(object.GetFile("photo").GetUrl(), "/files/10001/n.txt");
  // The UTC time 01:05:01Z is read as 09:05:01 local.
  EXPECT_EQ(object.GetCreatedAt(), std::chrono::local_days{std::chrono::year(2024) / 3 / 7} + std::chrono::seconds(32701));
  // Text that does not parse reads as kNoDate.
  EXPECT_EQ(object.GetUpdatedAt(), cloud::kNoDate);
  EXPECT_EQ(object.GetDate("missing"), cloud::kNoDate);
  EXPECT_EQ(object.Data().ToText(std::string_view("missing")), R"({"iso":null})")
      << "the lookup creates what it walks through";
}

class CloudObjectRequests : public ::testing::Test {
 protected:
  // A device id is set before each test, and TearDown releases the settings and clears the current
  // user.
  void SetUp() override { cloud::Settings().deviceId = "device"; }
  void TearDown() override {
    cloud::ReleaseSettings();
    cloud::CurrentUserId().clear();
  }
};

TEST_F(CloudObjectRequests, MissingClassOrIdSendsNothing) {
  TestServer server([](const auto&) { return http_test::Reply{Response(200, "OK", {}, "{}")}; });
  cloud::QXInit("10001", "", 0, "", server.Url(""));
  // Both "" and "null" count as having no class name.
  for (const char* className : {"", "null"}) {
    cloud::CloudObject object;
    object.Create(className);
    text::Text id, error;
    EXPECT_FALSE(object.Save(id, error));
    EXPECT_EQ(error, Gbk("表名未指定")) << className;
  }
  cloud::CloudObject object;
  object.Create("Score");
  text::Text id, error = "kept";
  // Fetch without an id returns false and leaves error untouched, unlike Delete, which sets a
  // message.
  EXPECT_FALSE(object.Fetch(error));
  EXPECT_EQ(error, "kept");
  EXPECT_FALSE(object.Delete(id, error));
  EXPECT_EQ(error, Gbk("ID不能为空"));
  // None of these calls reached the server.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CloudObjectRequests, SaveSendsTheFieldsAndMergesTheReply) {
  std::vector<std::string> replies = {R"({"objectId":"abc","createdAt":"2024-03-07T01:05:01.000Z"})",
                                      R"({"updatedAt":"2024-03-07T02:00:00.000Z"})",
                                      R"({"objectId":"def","createdAt":"2024-03-08T00:00:00.000Z"})"};
  size_t next = 0;
  TestServer server([&](const auto&) {
    const size_t reply = next++;
    // Request 1, the PUT, gets 200; the POSTs get 201.
    return http_test::Reply{Response(reply == 1 ? 200 : 201, "OK", {}, replies[reply])};
  });
  cloud::QXInit("10001", "", 0, "", server.Url(""));
  // With a current user set, Create gives the object an access list for that user, "write" before
  // "read".
  cloud::CurrentUserId() = "u1";

  cloud::CloudObject object;
  object.Create("Score");
  object.SetNumber("points", 10);
  text::Text id, error;
  ASSERT_TRUE(object.Save(id, error));
  EXPECT_EQ(id, "abc");
  // The reply's members are merged in after the fields that were sent.
  EXPECT_EQ(object.ToJsonText(), R"({"points":10,"ACL":{"u1":{"write":true,"read":true}},"objectId":"abc",)"
                                 R"("createdAt":"2024-03-07T01:05:01.000Z","className":"Score"})");
  // The object now has an id, so this save is a PUT, and its reply adds updatedAt.
  ASSERT_TRUE(object.Save(id, error));
  EXPECT_EQ(object.ToJsonText(), R"({"points":10,"ACL":{"u1":{"write":true,"read":true}},)"
                                 R"("updatedAt":"2024-03-07T02:00:00.000Z","className":"Score",)"
                                 R"("createdAt":"2024-03-07T01:05:01.000Z","objectId":"abc"})");

  cloud::CloudObject unsaved;
  // Text "null" as an objectId counts as no id, so this save is a POST.
  unsaved.LoadJsonText(R"({"className":"Score","objectId":"null","points":1})");
  ASSERT_TRUE(unsaved.Save(id, error));
  EXPECT_EQ(id, "def") << "\"null\" is no id, and the service's new one is kept";
  EXPECT_EQ(unsaved.GetObjectId(), "def");

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].request_line, "POST /classes/Score HTTP/1.1");
  // The body holds only the set fields and the access list; className is not sent.
  EXPECT_EQ(requests[0].body, R"({"points":10,"ACL":{"u1":{"write":true,"read":true}}})");
  EXPECT_EQ(requests[0].Value("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].request_line, "PUT /classes/Score/abc HTTP/1.1");
  // The PUT body leaves out objectId, createdAt and updatedAt.
  EXPECT_EQ(requests[1].body, R"({"points":10,"ACL":{"u1":{"write":true,"read":true}}})");
  EXPECT_EQ(requests[2].request_line, "POST /classes/Score HTTP/1.1");
  EXPECT_EQ(requests[2].body, R"({"points":1})") << "LoadJsonText gives no access list of the current user";
}

}  // namespace

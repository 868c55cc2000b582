#include "cloud/cloud_object.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

TEST(CloudObject, LookupsFollowTheKindOfTheMember) {
  cloud::CloudObject object;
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
  EXPECT_EQ(object.GetText("className"), "Score");
  object.LoadJsonText(R"({"points":2})");
  EXPECT_EQ(object.GetText("className"), "Score");
  EXPECT_EQ(object.GetNumber("points"), 2);
  object.LoadJsonText("not json");
  EXPECT_EQ(object.GetNumber("points"), 0);
}

TEST(CloudObject, CloneSharesTheDocument) {
  cloud::CloudObject object;
  object.LoadJsonText(R"({"a":1})");
  std::unique_ptr<cloud::CloudObject> copy = object.Clone();
  EXPECT_FALSE(copy->AclForCurrentUser());
  copy->Data().SetIntegerAt(std::string_view("a"), 5);
  EXPECT_EQ(object.GetNumber("a"), 5);
}

}  // namespace

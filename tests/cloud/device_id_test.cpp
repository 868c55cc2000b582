/*
 * Tests ComputeDeviceId with a FakeDeviceFacts in place of the machine: the id is the Md5Hex
 * digest of the drive serial, the processor identification and the adapter address joined in that
 * order. Each missing fact is replaced by a fixed filler string, so the case table builds the
 * expected join by hand and compares digests. The last test runs on the real machine and checks
 * only the form of the result and that it repeats.
 */
#include "cloud/device_id.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/digest.h"
#include "tests/cloud/fake_device_facts.h"

namespace {

using cloud_test::FakeDeviceFacts;

constexpr char kProcessor[] = "BFEBFBFF-000906EA-00000000-00000000";
constexpr char kAdapter[] = "02-FC-00-00-00-01";

TEST(ComputeDeviceId, DigestOfTheThreeFactsInOrder) {
  FakeDeviceFacts machine;
  machine.drives = {{0, "WD-WCC4N1234567"}};
  machine.processor = kProcessor;
  machine.adapters = {kAdapter};
  // Repeating the call shows the same facts always give the same id.
  EXPECT_EQ(cloud::ComputeDeviceId(), "b9b216485e65c53f2c9682ba2a7d98e2");
  EXPECT_EQ(cloud::ComputeDeviceId(), cloud::ComputeDeviceId());
}

TEST(ComputeDeviceId, NothingReadableGivesTheDigestOfTheFallbacks) {
  FakeDeviceFacts machine;
  EXPECT_EQ(cloud::ComputeDeviceId(), "562a6c41f4098bf31984634064e5a376");
}

// Drive 0 wins over drive 1, and drive 1 is used when 0 is unreadable; no drive gives "AAAAAAAA",
// no processor "BBBBBBBB". The first adapter counts unless it is empty or all zero, then the
// second; with neither usable the filler is "CCCCCCCC".
TEST(ComputeDeviceId, FallbackRules) {
  struct Case {
    const char* name;
    std::map<int, std::string> drives;
    std::string processor;
    std::vector<std::string> adapters;
    std::string joined;  // the facts the digest must be made of
  } cases[] = {
      {"drive 1 when drive 0 is unreadable", {{1, "SERIAL1"}, {2, "SERIAL2"}}, kProcessor, {kAdapter},
       std::string("SERIAL1") + kProcessor + kAdapter},
      {"drive 0 first", {{0, "SERIAL0"}, {1, "SERIAL1"}}, kProcessor, {kAdapter},
       std::string("SERIAL0") + kProcessor + kAdapter},
      {"no processor", {{0, "S"}}, "", {kAdapter}, std::string("SBBBBBBBB") + kAdapter},
      {"second adapter after an all-zero first", {}, kProcessor, {"00-00-00-00-00-00", kAdapter},
       std::string("AAAAAAAA") + kProcessor + kAdapter},
      {"second adapter after one without address", {}, kProcessor, {"", kAdapter},
       std::string("AAAAAAAA") + kProcessor + kAdapter},
      {"a single all-zero adapter", {}, kProcessor, {"00-00-00-00-00-00"},
       std::string("AAAAAAAA") + kProcessor + "CCCCCCCC"},
      {"no adapter", {}, kProcessor, {}, std::string("AAAAAAAA") + kProcessor + "CCCCCCCC"},
      {"the third adapter is never looked at", {}, kProcessor, {"", "00-00-00-00-00-00", kAdapter},
       std::string("AAAAAAAA") + kProcessor + "CCCCCCCC"},
  };
  for (const Case& c : cases) {
    FakeDeviceFacts machine;
    machine.drives = c.drives;
    machine.processor = c.processor;
    machine.adapters = c.adapters;
    EXPECT_EQ(cloud::ComputeDeviceId(), platform::Md5Hex(c.joined)) << c.name;
  }
}

TEST(ComputeDeviceId, ThisMachineGivesThirtyTwoHexDigits) {
  // With no fake in place the machine's own facts are read, so only the shape of the id is known:
  // 32 lower-case hex digits.
  const std::string id = cloud::ComputeDeviceId();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
  EXPECT_EQ(cloud::ComputeDeviceId(), id);
}

}  // namespace

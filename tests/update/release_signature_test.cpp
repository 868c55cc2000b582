// Signed releases: the readers of the outside texts, the statement, and the
// check against signatures that openssl made at build time
// (qxtxt_sign_release in tests/CMakeLists.txt).
#include "update/release_signature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace update {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  return std::vector<std::uint8_t>(values.begin(), values.end());
}

TEST(ReleaseSignature, Base64IsReadInItsOneForm) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"TWFu", "Man"},       {"TWE=", "Ma"},    {"TQ==", "M"},        {"+/+/", "\xFB\xFF\xBF"},
      {"", std::nullopt},    {"TWE", std::nullopt},  {"TW=u", std::nullopt}, {"TWF", std::nullopt},
      {"TR==", std::nullopt},  // bits beyond the byte
      {"TWF=", std::nullopt},  // the same
      {"TQ===", std::nullopt}, {"====", std::nullopt}, {"TW Fu", std::nullopt}, {"TWFu\n", std::nullopt},
      {"TW-u", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::vector<std::uint8_t>> bytes = DecodeBase64(c.text);
    ASSERT_EQ(bytes.has_value(), c.bytes.has_value()) << c.text;
    if (bytes) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.bytes) << c.text;
      EXPECT_EQ(EncodeBase64(*c.bytes), c.text);
    }
  }
}

TEST(ReleaseSignature, SignaturesAreReadOnlyInStrictDer) {
  // r = 1, s = 0x80 (a leading zero keeps it positive).
  const std::vector<std::uint8_t> minimal = Bytes({0x30, 0x07, 0x02, 0x01, 0x01, 0x02, 0x02, 0x00, 0x80});
  const std::optional<std::array<std::uint8_t, 64>> rs = SignatureFromDer(minimal);
  ASSERT_TRUE(rs);
  EXPECT_EQ((*rs)[31], 1);
  EXPECT_EQ((*rs)[63], 0x80);
  EXPECT_EQ(std::count((*rs).begin(), (*rs).end(), 0), 62);

  std::vector<std::uint8_t> longest = {0x30, 0x44, 0x02, 0x20};
  longest.insert(longest.end(), 32, 0x7F);
  longest.insert(longest.end(), {0x02, 0x20});
  longest.insert(longest.end(), 32, 0x11);
  EXPECT_TRUE(SignatureFromDer(longest));

  const struct {
    const char* what;
    std::vector<std::uint8_t> der;
  } refused[] = {
      {"nothing", {}},
      {"not a sequence", Bytes({0x31, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01})},
      {"bytes after the sequence", Bytes({0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01, 0x00})},
      {"bytes after s", Bytes({0x30, 0x07, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01, 0x00})},
      {"a length past the end", Bytes({0x30, 0x08, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01})},
      {"a long-form length", Bytes({0x30, 0x81, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01})},
      {"r zero", Bytes({0x30, 0x06, 0x02, 0x01, 0x00, 0x02, 0x01, 0x01})},
      {"r negative", Bytes({0x30, 0x06, 0x02, 0x01, 0x81, 0x02, 0x01, 0x01})},
      {"r padded", Bytes({0x30, 0x07, 0x02, 0x02, 0x00, 0x01, 0x02, 0x01, 0x01})},
      {"r empty", Bytes({0x30, 0x05, 0x02, 0x00, 0x02, 0x01, 0x01})},
      {"s missing", Bytes({0x30, 0x03, 0x02, 0x01, 0x01})},
      {"s not an integer", Bytes({0x30, 0x06, 0x02, 0x01, 0x01, 0x04, 0x01, 0x01})},
  };
  for (const auto& c : refused) EXPECT_FALSE(SignatureFromDer(c.der)) << c.what;
  std::vector<std::uint8_t> too_long = {0x30, 0x26, 0x02, 0x21};
  too_long.insert(too_long.end(), 33, 0x11);
  too_long.insert(too_long.end(), {0x02, 0x01, 0x01});
  EXPECT_FALSE(SignatureFromDer(too_long)) << "r of 33 bytes";
}

TEST(ReleaseSignature, OnlyAP256KeyIsTaken) {
  const std::optional<std::vector<std::uint8_t>> release = DecodeBase64(QXTXT_RELEASE_PUBLIC_KEY);
  ASSERT_TRUE(release);
  const std::optional<std::array<std::uint8_t, 65>> point = PointFromPublicKeyInfo(*release);
  ASSERT_TRUE(point);
  EXPECT_EQ((*point)[0], 0x04);
  EXPECT_TRUE(std::equal(point->begin(), point->end(), release->end() - 65));
  std::vector<std::uint8_t> compressed = *release;
  compressed[26] = 0x02;
  EXPECT_FALSE(PointFromPublicKeyInfo(compressed));
  std::vector<std::uint8_t> other_curve = *release;
  other_curve[22] = 0x08;  // the last byte of the curve's name
  EXPECT_FALSE(PointFromPublicKeyInfo(other_curve));
  EXPECT_FALSE(PointFromPublicKeyInfo(std::span(*release).first(90)));
}

TEST(ReleaseSignature, TheStatementIsWhatOperatorsSign) {
  const struct {
    double version;
    const char* text;
  } versions[] = {{2, "2"}, {1.5, "1.5"}, {1.1, "1.1"}, {10, "10"}, {1.0000002, "1.0000002"}, {123456, "123456"}};
  for (const auto& v : versions) EXPECT_EQ(VersionText(v.version), v.text);
  const std::string program = ReadFile(QXTXT_RELEASE_PROGRAM);
  EXPECT_EQ(ReleaseStatement("qxtxt", 2, program), ReadFile(std::string(QXTXT_SIGNATURES) + "/v2.sig.statement"));
  EXPECT_EQ(ReleaseStatement("qxtxt", 2, "abc"),
            "qxtxt release\napp: qxtxt\nversion: 2\n"
            "sha256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
}

// Each field the signature binds, changed alone, makes it fail.
TEST(ReleaseSignature, OnlyTheSignedReleaseOfThisApplicationAndVersionPasses) {
  const std::string program = ReadFile(QXTXT_RELEASE_PROGRAM);
  std::string tampered = program;
  tampered[3] ^= 1;
  auto signature = [](const char* name) { return ReadFile(std::string(QXTXT_SIGNATURES) + "/" + name); };
  const std::string key = QXTXT_RELEASE_PUBLIC_KEY, stranger = QXTXT_STRANGER_PUBLIC_KEY;
  const struct {
    const char* what;
    std::string key, app;
    double version;
    const std::string& program;
    std::string signature;
    bool passes;
  } cases[] = {
      {"the signed release", key, "qxtxt", 2, program, signature("v2.sig"), true},
      {"a changed program", key, "qxtxt", 2, tampered, signature("v2.sig"), false},
      {"an old release offered as new", key, "qxtxt", 2, program, signature("v1.5.sig"), false},
      {"that old release as itself", key, "qxtxt", 1.5, program, signature("v1.5.sig"), true},
      {"another application's release", key, "qxtxt", 2, program, signature("other-app.sig"), false},
      {"signed by a key the program does not know", key, "qxtxt", 2, program, signature("stranger.sig"), false},
      {"checked against the wrong key", stranger, "qxtxt", 2, program, signature("v2.sig"), false},
      {"no signature", key, "qxtxt", 2, program, "", false},
      {"no key", "", "qxtxt", 2, program, signature("v2.sig"), false},
      {"a signature that is no Base64", key, "qxtxt", 2, program, "not base64!", false},
      {"a key that is no key", "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE", "qxtxt", 2, program, signature("v2.sig"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSignedRelease(c.key, c.app, c.version, c.program, c.signature), c.passes) << c.what;
  }
}

}  // namespace
}  // namespace update

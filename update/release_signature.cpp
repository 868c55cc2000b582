#include "update/release_signature.h"

#include <algorithm>
#include <charconv>

#include "platform/digest.h"
#include "platform/signature.h"

namespace update {

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0 .. 63 for a Base64 digit, -1 for anything else.
int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// One DER element with a short-form length (every element of a P-256
// signature or key is shorter than 128 bytes): its tag, its content, and
// what follows it.
struct DerElement {
  std::uint8_t tag;
  std::span<const std::uint8_t> content;
  std::span<const std::uint8_t> rest;
};

std::optional<DerElement> ReadElement(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[1] >= 0x80 || bytes.size() - 2 < bytes[1]) return std::nullopt;
  return DerElement{bytes[0], bytes.subspan(2, bytes[1]), bytes.subspan(2 + bytes[1])};
}

// A positive INTEGER of at most 32 bytes in its one DER form, right-aligned
// into `out`.
bool ReadScalar(std::span<const std::uint8_t> content, std::uint8_t* out) {
  if (content.empty() || (content[0] & 0x80) != 0) return false;  // negative
  if (content.size() > 1 && content[0] == 0 && (content[1] & 0x80) == 0) return false;  // padded
  if (content[0] == 0) content = content.subspan(1);
  if (content.empty() || content.size() > 32) return false;  // zero or too large
  std::fill(out, out + 32, 0);
  std::copy(content.begin(), content.end(), out + 32 - content.size());
  return true;
}

// SEQUENCE { SEQUENCE { OID id-ecPublicKey, OID prime256v1 }, BIT STRING
// with no unused bits }, the only key the program takes.
constexpr std::uint8_t kP256KeyInfoPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                                0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                                0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

}  // namespace

std::string VersionText(double version) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, version);
  return error == std::errc() ? std::string(text, end) : std::string();
}

std::string ReleaseStatement(std::string_view appKey, double version, std::string_view program) {
  std::string statement = "qxtxt release\napp: ";
  statement.append(appKey);
  statement += "\nversion: " + VersionText(version) + "\nsha256: " + platform::Sha256Hex(program) + "\n";
  return statement;
}

bool IsSignedRelease(std::string_view publicKey, std::string_view appKey, double version, std::string_view program,
                     std::string_view signature) {
  const std::optional<std::vector<std::uint8_t>> keyInfo = DecodeBase64(publicKey);
  const std::optional<std::vector<std::uint8_t>> der = DecodeBase64(signature);
  if (!keyInfo || !der) return false;
  const std::optional<std::array<std::uint8_t, 65>> point = PointFromPublicKeyInfo(*keyInfo);
  const std::optional<std::array<std::uint8_t, 64>> rs = SignatureFromDer(*der);
  return point && rs && platform::VerifyP256Signature(*point, ReleaseStatement(appKey, version, program), *rs);
}

std::string EncodeBase64(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    std::uint32_t bits = 0;
    for (size_t k = 0; k < 3; ++k) bits = bits << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) text += k <= n ? kBase64Digits[(bits >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  const size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    const int digit = Base64Digit(text[i]);
    if (digit < 0) return std::nullopt;
    bits = bits << 6 | static_cast<std::uint32_t>(digit);
    if (i % 4 == 3) {
      bytes.insert(bytes.end(), {std::uint8_t(bits >> 16), std::uint8_t(bits >> 8), std::uint8_t(bits)});
      bits = 0;
    }
  }
  // The last group: two digits give one byte, three give two; the bits they
  // carry beyond those bytes must be zero, so that each text is the only
  // form of its bytes.
  if (padding == 2) {
    if ((bits & 0xF) != 0) return std::nullopt;
    bytes.push_back(std::uint8_t(bits >> 4));
  } else if (padding == 1) {
    if ((bits & 0x3) != 0) return std::nullopt;
    bytes.insert(bytes.end(), {std::uint8_t(bits >> 10), std::uint8_t(bits >> 2)});
  }
  return bytes;
}

std::optional<std::array<std::uint8_t, 64>> SignatureFromDer(std::span<const std::uint8_t> der) {
  const std::optional<DerElement> sequence = ReadElement(der);
  if (!sequence || sequence->tag != 0x30 || !sequence->rest.empty()) return std::nullopt;
  const std::optional<DerElement> r = ReadElement(sequence->content);
  if (!r || r->tag != 0x02) return std::nullopt;
  const std::optional<DerElement> s = ReadElement(r->rest);
  if (!s || s->tag != 0x02 || !s->rest.empty()) return std::nullopt;
  std::array<std::uint8_t, 64> rs;
  if (!ReadScalar(r->content, rs.data()) || !ReadScalar(s->content, rs.data() + 32)) return std::nullopt;
  return rs;
}

std::optional<std::array<std::uint8_t, 65>> PointFromPublicKeyInfo(std::span<const std::uint8_t> der) {
  constexpr size_t kPrefix = sizeof kP256KeyInfoPrefix;
  if (der.size() != kPrefix + 65 || !std::equal(der.begin(), der.begin() + kPrefix, kP256KeyInfoPrefix) ||
      der[kPrefix] != 0x04) {
    return std::nullopt;
  }
  std::array<std::uint8_t, 65> point;
  std::copy(der.begin() + kPrefix, der.end(), point.begin());
  return point;
}

}  // namespace update

// The readers of a release's signature and key, which come from the service
// (the configuration's ".sig") and from a build setting. Beyond crashes:
// every text or DER form accepted is the one form of what it gave (encoded
// again, it is the input), and no input is a valid signature.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "update/release_signature.h"

namespace {

// A positive integer in its DER form, from 32 big-endian bytes.
std::vector<std::uint8_t> DerInteger(const std::uint8_t* value) {
  size_t skip = 0;
  while (skip < 31 && value[skip] == 0) ++skip;
  std::vector<std::uint8_t> content(value + skip, value + 32);
  if (content[0] & 0x80) content.insert(content.begin(), 0);
  std::vector<std::uint8_t> der = {0x02, std::uint8_t(content.size())};
  der.insert(der.end(), content.begin(), content.end());
  return der;
}

std::vector<std::uint8_t> DerSignature(const std::array<std::uint8_t, 64>& rs) {
  std::vector<std::uint8_t> body = DerInteger(rs.data());
  const std::vector<std::uint8_t> s = DerInteger(rs.data() + 32);
  body.insert(body.end(), s.begin(), s.end());
  std::vector<std::uint8_t> der = {0x30, std::uint8_t(body.size())};
  der.insert(der.end(), body.begin(), body.end());
  return der;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::span<const std::uint8_t> bytes(data, size);

  if (const auto decoded = update::DecodeBase64(text)) {
    FUZZ_CHECK(update::EncodeBase64(std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size())) ==
               text);
  }
  if (const auto rs = update::SignatureFromDer(bytes)) {
    FUZZ_CHECK(DerSignature(*rs) == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  if (const auto point = update::PointFromPublicKeyInfo(bytes)) {
    FUZZ_CHECK(size == 91 && (*point)[0] == 0x04);
  }
  // The bytes as a signature of themselves, under a key made of them too.
  const std::string base64 = update::EncodeBase64(text);
  FUZZ_CHECK(!update::IsSignedRelease(base64, "qxtxt", 2, text, base64));
  return 0;
}

// The check over OpenSSL's libcrypto: the key made from the curve point, the
// signature put back into the DER form that libcrypto verifies.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

#include "platform/signature.h"

namespace platform {
namespace {

// A unique_ptr whose deleter is the given libcrypto free function, so each object is freed on
// every return.
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

Owned<EVP_PKEY, EVP_PKEY_free> KeyOfPoint(std::span<const std::uint8_t> point) {
  // Writable because OSSL_PARAM_utf8_string takes a char pointer.
  char group[] = "prime256v1";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<std::uint8_t*>(point.data()), point.size()),
      OSSL_PARAM_END,
  };
  Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  // A point that libcrypto cannot read as a P-256 public key fails here and gives no key.
  if (!context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, const_cast<OSSL_PARAM*>(params)) <= 0) {
    return nullptr;
  }
  return Owned<EVP_PKEY, EVP_PKEY_free>(key);
}

std::basic_string<unsigned char> DerOf(std::span<const std::uint8_t> signature) {
  Owned<ECDSA_SIG, ECDSA_SIG_free> sig(ECDSA_SIG_new());
  // r and s are read as unsigned big-endian numbers, each from its 32-byte half.
  BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
  // r and s stay ours to free until ECDSA_SIG_set0 succeeds; from then on sig owns them.
  if (!sig || !r || !s || !ECDSA_SIG_set0(sig.get(), r, s)) {
    BN_free(r);
    BN_free(s);
    return {};
  }
  unsigned char* der = nullptr;
  // With der null, i2d_ECDSA_SIG allocates the encoding itself; it is copied out and freed.
  const int length = i2d_ECDSA_SIG(sig.get(), &der);
  if (length <= 0) return {};
  std::basic_string<unsigned char> bytes(der, static_cast<size_t>(length));
  OPENSSL_free(der);
  return bytes;
}

}  // namespace

bool VerifyP256Signature(std::span<const std::uint8_t> point, std::string_view message,
                         std::span<const std::uint8_t> signature) {
  // Sizes come first, because DerOf reads 64 bytes without checking.
  if (point.size() != kP256PointBytes || signature.size() != kP256SignatureBytes) return false;
  const Owned<EVP_PKEY, EVP_PKEY_free> key = KeyOfPoint(point);
  const std::basic_string<unsigned char> der = DerOf(signature);
  Owned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
  // An empty der marks a failed conversion. EVP_DigestVerify hashes the message with SHA-256 and
  // checks in one step; only 1 means valid, and 0 and errors both give false.
  return key && !der.empty() && context &&
         EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), der.data(), der.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace platform

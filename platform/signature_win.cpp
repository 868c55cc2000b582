// The check over the system's cryptography (CNG): the key imported from the
// curve point, the digest made by CNG too. The algorithm providers are opened
// once for the process; a provider handle may be used from any thread.
#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "platform/signature.h"

namespace platform {
namespace {

BCRYPT_ALG_HANDLE OpenProvider(LPCWSTR algorithm) {
  BCRYPT_ALG_HANDLE opened = nullptr;
  return BCryptOpenAlgorithmProvider(&opened, algorithm, nullptr, 0) >= 0 ? opened : nullptr;
}

bool Sha256(std::string_view message, unsigned char (&digest)[32]) {
  static const BCRYPT_ALG_HANDLE provider = OpenProvider(BCRYPT_SHA256_ALGORITHM);
  return provider != nullptr &&
         BCryptHash(provider, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(message.data())),
                    static_cast<ULONG>(message.size()), digest, sizeof digest) >= 0;
}

}  // namespace

bool VerifyP256Signature(std::span<const std::uint8_t> point, std::string_view message,
                         std::span<const std::uint8_t> signature) {
  static const BCRYPT_ALG_HANDLE provider = OpenProvider(BCRYPT_ECDSA_P256_ALGORITHM);
  if (provider == nullptr || point.size() != kP256PointBytes || point[0] != 0x04 ||
      signature.size() != kP256SignatureBytes) {
    return false;
  }
  // The key blob: its header, then X and Y (the point without its 0x04).
  std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64);
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, point.data() + 1, 64);
  BCRYPT_KEY_HANDLE key = nullptr;
  if (BCryptImportKeyPair(provider, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, blob.data(), ULONG(blob.size()), 0) < 0) {
    return false;
  }
  unsigned char digest[32];
  const bool valid = Sha256(message, digest) &&
                     BCryptVerifySignature(key, nullptr, digest, sizeof digest, const_cast<PUCHAR>(signature.data()),
                                           ULONG(signature.size()), 0) >= 0;
  BCryptDestroyKey(key);
  return valid;
}

}  // namespace platform

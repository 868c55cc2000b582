// Digests from the system's cryptography (CNG). Each algorithm provider is
// opened once for the process; a provider handle may be used from any thread.
#include <windows.h>
#include <bcrypt.h>

#include <cstdio>

#include "platform/digest.h"

namespace platform {
namespace {

BCRYPT_ALG_HANDLE OpenProvider(LPCWSTR algorithm) {
  BCRYPT_ALG_HANDLE opened = nullptr;
  return BCryptOpenAlgorithmProvider(&opened, algorithm, nullptr, 0) >= 0 ? opened : nullptr;
}

std::string DigestHex(std::string_view bytes, BCRYPT_ALG_HANDLE provider, ULONG length) {
  unsigned char digest[32] = {};
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (provider == nullptr || BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0) < 0) return "";
  BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()), 0);
  BCryptFinishHash(hash, digest, length, 0);
  BCryptDestroyHash(hash);
  std::string hex;
  for (ULONG i = 0; i < length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  static const BCRYPT_ALG_HANDLE provider = OpenProvider(BCRYPT_MD5_ALGORITHM);
  return DigestHex(bytes, provider, 16);
}

std::string Sha256Hex(std::string_view bytes) {
  static const BCRYPT_ALG_HANDLE provider = OpenProvider(BCRYPT_SHA256_ALGORITHM);
  return DigestHex(bytes, provider, 32);
}

}  // namespace platform

// MD5 from the system's cryptography (CNG). The algorithm provider is opened
// once for the process; a provider handle may be used from any thread.
#include <windows.h>
#include <bcrypt.h>

#include <cstdio>

#include "platform/md5.h"

namespace platform {
namespace {

BCRYPT_ALG_HANDLE Md5Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    return BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0) >= 0 ? opened : nullptr;
  }();
  return provider;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[16] = {};
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (Md5Provider() == nullptr || BCryptCreateHash(Md5Provider(), &hash, nullptr, 0, nullptr, 0, 0) < 0) return "";
  BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()), 0);
  BCryptFinishHash(hash, digest, sizeof digest, 0);
  BCryptDestroyHash(hash);
  std::string hex;
  for (unsigned char byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

}  // namespace platform

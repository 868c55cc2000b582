/*
 * MD5 through libcrypto's one-call EVP_Digest, the digest then written out two lower-case hex
 * digits per byte.
 */
#include "platform/md5.h"

#include <openssl/evp.h>

#include <cstdio>

namespace platform {

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  // Sixteen bytes for MD5, so 32 digits.
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace platform

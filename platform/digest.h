// Message digests: MD5 for identifiers (not for security) and SHA-256 to
// check that a download is the file it should be.
//
// Each gives the digest of `bytes` in lower-case hexadecimal digits, the
// most significant digit of each byte first: 32 for MD5, 64 for SHA-256.
// Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Md5Hex(std::string_view bytes);
std::string Sha256Hex(std::string_view bytes);

}  // namespace platform

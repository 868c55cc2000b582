// MD5 digests for identifiers (not for security).
//
// Md5Hex gives the digest of `bytes` as 32 lower-case hexadecimal digits, the
// most significant digit of each byte first. Pure function, any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Md5Hex(std::string_view bytes);

}  // namespace platform

// Checking a digital signature with the system's cryptography: ECDSA on the
// NIST curve P-256 over the SHA-256 digest of a message, the signatures
// `openssl dgst -sha256 -sign KEY` makes with a prime256v1 key.
//
// VerifyP256Signature gives true only when `signature` (r then s, 32 bytes
// each, big-endian) is a valid signature of `message` by the public key
// `point` (the curve point uncompressed: 0x04, then X and Y, 65 bytes).
// Anything else, a malformed key or signature included, gives false. Pure
// function, any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

inline constexpr size_t kP256PointBytes = 65;
inline constexpr size_t kP256SignatureBytes = 64;

bool VerifyP256Signature(std::span<const std::uint8_t> point, std::string_view message,
                         std::span<const std::uint8_t> signature);

}  // namespace platform

// Signed releases: the only programs the self-update installs.
//
// The people who run the service sign each release with their release key,
// an ECDSA key on the curve P-256, the way `openssl dgst -sha256 -sign KEY`
// signs a file. What they sign is the release's statement, which binds the
// program to its application and version:
//
//   qxtxt release
//   app: <application key>
//   version: <version>
//   sha256: <the program's SHA-256 in 64 lower-case hexadecimal digits>
//
// each line ended by LF; the version is written as the shortest decimal that
// reads back as the same number ("2", "1.5"). So a genuine old release
// cannot be offered again as new, and a program signed for another
// application cannot take this one's place. The signature travels in the
// service's configuration beside the version (key ".sig"), as Base64 of the
// DER form openssl writes. The public key is built into the program
// (ReleasePublicKey, release_key.h) as Base64 of its DER SubjectPublicKeyInfo
// (`openssl ec -in KEY -pubout -outform DER | base64 -w0`).
//
// All functions are pure and may be called from any thread. Malformed input
// of any kind gives false or nothing; nothing throws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// The shortest decimal text of `version` that reads back as the same number.
std::string VersionText(double version);

std::string ReleaseStatement(std::string_view appKey, double version, std::string_view program);

// True when `signature` (Base64 of DER) is a valid signature of the statement
// of (`appKey`, `version`, `program`) by `publicKey` (Base64 of the DER
// SubjectPublicKeyInfo of a P-256 key). An empty key or signature: false.
bool IsSignedRelease(std::string_view publicKey, std::string_view appKey, double version, std::string_view program,
                     std::string_view signature);

// The readers of the outside texts above, strict: one encoding is accepted
// for each value, and nothing may follow it.
//
// Base64 with its standard alphabet and "=" padding, no other character.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);
// ECDSA-Sig-Value in DER (a SEQUENCE of the INTEGERs r and s) as r then s,
// 32 bytes each; nothing for values outside 1 .. 2^256 - 1.
std::optional<std::array<std::uint8_t, 64>> SignatureFromDer(std::span<const std::uint8_t> der);
// The uncompressed curve point of a SubjectPublicKeyInfo of an EC key on
// P-256; nothing for any other key.
std::optional<std::array<std::uint8_t, 65>> PointFromPublicKeyInfo(std::span<const std::uint8_t> der);

}  // namespace update

// What the code page conversions of every platform share: shortcuts for
// texts that are plain ASCII, which every encoding the tool meets spells the
// same way, and the one judgement of which bytes form UTF-8. Pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline bool IsAscii(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x80) return false;
  }
  return true;
}

inline bool IsAscii(std::u16string_view units) {
  for (char16_t u : units) {
    if (u >= 0x80) return false;
  }
  return true;
}

inline std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

inline std::string Narrow(std::u16string_view ascii) {
  std::string out(ascii.size(), '\0');
  for (size_t i = 0; i < ascii.size(); ++i) out[i] = static_cast<char>(ascii[i]);
  return out;
}

inline bool InRange(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// The length of the well-formed UTF-8 sequence at `i` and its code point, or
// 0 when the bytes there are not one (overlong forms, surrogates and values
// beyond U+10FFFF included), exactly as the converters of glibc judge them.
inline size_t DecodeUtf8(std::string_view utf8, size_t i, uint32_t* code_point) {
  auto at = [&](size_t k) -> unsigned char { return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0; };
  const unsigned char lead = at(0);
  auto continuation = [&](size_t k) { return InRange(at(k), 0x80, 0xBF); };
  if (InRange(lead, 0xC2, 0xDF) && continuation(1)) {
    *code_point = (lead & 0x1Fu) << 6 | (at(1) & 0x3Fu);
    return 2;
  }
  if (InRange(lead, 0xE0, 0xEF)) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    if (!InRange(at(1), low, high) || !continuation(2)) return 0;
    *code_point = (lead & 0x0Fu) << 12 | (at(1) & 0x3Fu) << 6 | (at(2) & 0x3Fu);
    return 3;
  }
  if (InRange(lead, 0xF0, 0xF4)) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    if (!InRange(at(1), low, high) || !continuation(2) || !continuation(3)) return 0;
    *code_point = (lead & 0x07u) << 18 | (at(1) & 0x3Fu) << 12 | (at(2) & 0x3Fu) << 6 | (at(3) & 0x3Fu);
    return 4;
  }
  return 0;
}

}  // namespace platform

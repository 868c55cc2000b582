// Code page 936 and UTF-8 through MultiByteToWideChar and WideCharToMultiByte,
// with the code page always named (936, 65001), never the ANSI code page.
// The whole text goes through the system in one call; only a text the system
// refuses is walked piece by piece, so that bad input is replaced exactly as
// on the other platforms: one U+FFFD per undecodable byte, one '?' per
// character that code page 936 cannot hold (a surrogate pair is one).
#include <windows.h>

#include <cstdint>

#include "platform/code_page.h"
#include "platform/code_page_support.h"

namespace platform {
namespace {

constexpr UINT kCp936 = 936;
constexpr UINT kUtf8 = CP_UTF8;
constexpr char16_t kReplacement = u'\uFFFD';

// The system's conversion of a whole text, or false when it refuses one of
// its characters.
bool ToUtf16(UINT code_page, std::string_view bytes, std::u16string& out) {
  if (bytes.empty()) return true;
  const int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
  if (length == 0) return false;
  const size_t at = out.size();
  out.resize(at + length);
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                      reinterpret_cast<wchar_t*>(out.data() + at), length);
  return true;
}

// Appends the bytes of `units`; true when every character had its own bytes
// rather than the default character.
bool FromUtf16(UINT code_page, std::u16string_view units, std::string& out) {
  if (units.empty()) return true;
  const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
  const DWORD flags = code_page == kUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used = code_page == kUtf8 ? nullptr : &used_default;
  const char* default_char = code_page == kUtf8 ? nullptr : "?";
  const int length = WideCharToMultiByte(code_page, flags, wide, int(units.size()), nullptr, 0, default_char, used);
  if (length == 0) return false;
  const size_t at = out.size();
  out.resize(at + length);
  WideCharToMultiByte(code_page, flags, wide, int(units.size()), out.data() + at, length, default_char, used);
  return !used_default;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// The length of the character at `i`: a surrogate pair is two units.
size_t CharacterLength(std::u16string_view units, size_t i) {
  return IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]) ? 2 : 1;
}

}  // namespace

std::u16string Cp936ToUtf16(std::string_view gbk) {
  if (IsAscii(gbk)) return Widen(gbk);
  std::u16string out;
  if (ToUtf16(kCp936, gbk, out)) return out;
  out.clear();
  for (size_t i = 0; i < gbk.size();) {
    const bool lead = IsDBCSLeadByteEx(kCp936, static_cast<BYTE>(gbk[i])) && i + 1 < gbk.size();
    if (lead && ToUtf16(kCp936, gbk.substr(i, 2), out)) {
      i += 2;
    } else {
      if (!ToUtf16(kCp936, gbk.substr(i, 1), out)) out.push_back(kReplacement);
      i += 1;
    }
  }
  return out;
}

std::string Utf16ToCp936(std::u16string_view utf16) {
  if (IsAscii(utf16)) return Narrow(utf16);
  std::u16string without_marks;
  if (utf16.find(u'\uFEFF') != std::u16string_view::npos) {
    for (char16_t unit : utf16) {
      if (unit != u'\uFEFF') without_marks.push_back(unit);
    }
    utf16 = without_marks;
  }
  std::string out;
  if (FromUtf16(kCp936, utf16, out)) return out;
  out.clear();
  for (size_t i = 0; i < utf16.size();) {
    const size_t length = CharacterLength(utf16, i);
    std::string one;
    if (length == 1 && (IsHighSurrogate(utf16[i]) || IsLowSurrogate(utf16[i]))) {
      out.push_back('?');
    } else if (FromUtf16(kCp936, utf16.substr(i, length), one)) {
      out += one;
    } else {
      out.push_back('?');
    }
    i += length;
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  if (IsAscii(utf8)) return Widen(utf8);
  std::u16string out;
  if (ToUtf16(kUtf8, utf8, out)) return out;
  out.clear();
  size_t run = 0;  // start of the well-formed text not yet converted
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t code_point = 0;
    const size_t length = static_cast<unsigned char>(utf8[i]) < 0x80 ? 1 : DecodeUtf8(utf8, i, &code_point);
    if (length > 0) {
      i += length;
      continue;
    }
    ToUtf16(kUtf8, utf8.substr(run, i - run), out);
    out.push_back(kReplacement);
    run = ++i;
  }
  ToUtf16(kUtf8, utf8.substr(run), out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  if (IsAscii(utf16)) return Narrow(utf16);
  std::string out;
  if (FromUtf16(kUtf8, utf16, out)) return out;
  out.clear();
  size_t run = 0;
  size_t i = 0;
  while (i < utf16.size()) {
    const size_t length = CharacterLength(utf16, i);
    if (length == 2 || !(IsHighSurrogate(utf16[i]) || IsLowSurrogate(utf16[i]))) {
      i += length;
      continue;
    }
    FromUtf16(kUtf8, utf16.substr(run, i - run), out);
    out += "\xEF\xBF\xBD";
    run = ++i;
  }
  FromUtf16(kUtf8, utf16.substr(run), out);
  return out;
}

}  // namespace platform

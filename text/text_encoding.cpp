#include "text/text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/code_page.h"

namespace text {
namespace {

bool IsContinuation(std::string_view bytes, size_t i) {
  return i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
}

// One zero byte is no evidence of UTF-16: a text file may hold a stray one,
// and then shows the text before it.
constexpr size_t kLeastZeroHighUnits = 2;

// The index of the first byte of 0x80 or above at or after `i`, or the size;
// eight bytes at a time, as most text files are mostly ASCII.
size_t AfterAscii(std::string_view bytes, size_t i) {
  for (uint64_t word; i + 8 <= bytes.size(); i += 8) {
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

Text UpToFirstZero(Text text) {
  size_t zero = text.find('\0');
  if (zero != Text::npos) text.resize(zero);
  return text;
}

}  // namespace

namespace {

// LooksLikeUtf8 from byte `i` on, the end of `bytes` being the end of the
// text when `whole`; otherwise nothing when a sequence may go on past the
// end, with the index of its first byte in `*judged`.
std::optional<bool> JudgeUtf8(std::string_view bytes, bool whole, size_t* judged) {
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      i = AfterAscii(bytes, i + 1);
      continue;
    }
    if (!whole && i + 4 > bytes.size()) break;
    if (c >= 0xC0 && c <= 0xDF) {
      if (!IsContinuation(bytes, i + 1)) return false;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      return IsContinuation(bytes, i + 1) && IsContinuation(bytes, i + 2);
    } else if (c >= 0xF0 && c <= 0xF7) {
      return IsContinuation(bytes, i + 1) && IsContinuation(bytes, i + 2) && IsContinuation(bytes, i + 3);
    } else {
      return false;
    }
  }
  if (whole) return false;
  *judged = std::min(i, bytes.size());
  return std::nullopt;
}

}  // namespace

bool LooksLikeUtf8(std::string_view bytes) { return *JudgeUtf8(bytes, true, nullptr); }

std::optional<bool> Utf8VerdictOfStart(std::string_view bytes, size_t* judged) {
  return JudgeUtf8(bytes, false, judged);
}

TextEncoding LooksLikeUtf16(std::string_view bytes) {
  if (bytes.size() < 4 || bytes.size() % 2 != 0) return TextEncoding::Ansi;
  // Without a zero byte nothing looks like UTF-16; memchr says so much faster
  // than the count below, for every file that is not UTF-16.
  if (!std::memchr(bytes.data(), 0, bytes.size())) return TextEncoding::Ansi;
  size_t units = bytes.size() / 2, zero_even = 0, zero_odd = 0;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    zero_even += bytes[i] == '\0';
    zero_odd += bytes[i + 1] == '\0';
  }
  auto looks_like = [units](size_t zero_high, size_t zero_low) {
    return zero_high >= kLeastZeroHighUnits && zero_high * 4 >= units && zero_low * 4 < zero_high;
  };
  if (looks_like(zero_odd, zero_even)) return TextEncoding::Utf16Le;
  if (looks_like(zero_even, zero_odd)) return TextEncoding::Utf16Be;
  return TextEncoding::Ansi;
}

TextEncoding DetectTextEncoding(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return TextEncoding::Utf8;
  if (StartsWith(bytes, "\xFF\xFE")) return TextEncoding::Utf16Le;
  if (StartsWith(bytes, "\xFE\xFF")) return TextEncoding::Utf16Be;
  if (TextEncoding utf16 = LooksLikeUtf16(bytes); utf16 != TextEncoding::Ansi) return utf16;
  if (LooksLikeUtf8(bytes)) return TextEncoding::Utf8;
  return TextEncoding::Ansi;
}

Text Utf8BytesToText(std::string_view bytes) {
  if (bytes.empty()) return Text();
  return UpToFirstZero(platform::Utf8ToCp936(bytes));
}

std::u16string Utf16UnitsOfBytes(std::string_view bytes, TextEncoding byte_order) {
  const bool big_endian = byte_order == TextEncoding::Utf16Be;
  auto unit_at = [&](size_t i) {
    unsigned char first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
  };
  std::u16string units;
  units.reserve(bytes.size() / 2 + 1);
  const size_t first = bytes.size() >= 2 && unit_at(0) == u'\uFEFF' ? 2 : 0;
  for (size_t i = first; i + 1 < bytes.size(); i += 2) units.push_back(unit_at(i));
  if (bytes.size() % 2) units.push_back(u'\uFFFD');
  return units;
}

Text Utf16BytesToText(std::string_view bytes, TextEncoding byte_order) {
  return UpToFirstZero(platform::Utf16ToCp936(Utf16UnitsOfBytes(bytes, byte_order)));
}

size_t OffsetOfEndingZero(std::string_view bytes, TextEncoding encoding) {
  if (encoding != TextEncoding::Utf16Le && encoding != TextEncoding::Utf16Be) return bytes.find('\0');
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i;
  }
  return std::string_view::npos;
}

namespace {

Text DecodeUnicode(std::string_view bytes, TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? Utf8BytesToText(bytes) : Utf16BytesToText(bytes, encoding);
}

}  // namespace

Text DecodeTextFile(std::string_view bytes) {
  TextEncoding encoding = DetectTextEncoding(bytes);
  return encoding == TextEncoding::Ansi ? UpToFirstZero(Text(bytes)) : DecodeUnicode(bytes, encoding);
}

Text DecodeTextFile(Text&& bytes) {
  TextEncoding encoding = DetectTextEncoding(bytes);
  return encoding == TextEncoding::Ansi ? UpToFirstZero(std::move(bytes)) : DecodeUnicode(bytes, encoding);
}

}  // namespace text

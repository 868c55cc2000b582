// Decodes arbitrary bytes as a dropped file: the encoding test, both forms
// of DecodeTextFile and the UTF-8 and UTF-16 decoders. Beyond crashes it
// checks what every caller relies on: a decoded text holds no zero byte, the
// two forms of DecodeTextFile agree, and LooksLikeUtf8 follows its plain
// rule (the first three- or four-byte sequence decides).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/text_encoding.h"
#include "fuzz/fuzz_check.h"

namespace {

bool IsContinuation(std::string_view bytes, size_t i) {
  return i < bytes.size() && (static_cast<uint8_t>(bytes[i]) >> 6) == 2;
}

bool ReferenceLooksLikeUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c <= 0x7F) {
      i += 1;
    } else if (c >= 0xC0 && c <= 0xDF && IsContinuation(bytes, i + 1)) {
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      return IsContinuation(bytes, i + 1) && IsContinuation(bytes, i + 2);
    } else if (c >= 0xF0 && c <= 0xF7) {
      return IsContinuation(bytes, i + 1) && IsContinuation(bytes, i + 2) && IsContinuation(bytes, i + 3);
    } else {
      return false;
    }
  }
  return false;
}

bool HasNoZero(const text::Text& text) { return text.find('\0') == text::Text::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const text::TextEncoding encoding = text::DetectTextEncoding(bytes);
  FUZZ_CHECK(encoding >= text::TextEncoding::Utf8 && encoding <= text::TextEncoding::Ansi);
  FUZZ_CHECK(text::LooksLikeUtf8(bytes) == ReferenceLooksLikeUtf8(bytes));
  const text::TextEncoding utf16 = text::LooksLikeUtf16(bytes);
  FUZZ_CHECK(utf16 == text::TextEncoding::Utf16Le || utf16 == text::TextEncoding::Utf16Be ||
        utf16 == text::TextEncoding::Ansi);

  const text::Text decoded = text::DecodeTextFile(bytes);
  FUZZ_CHECK(HasNoZero(decoded));
  FUZZ_CHECK(text::DecodeTextFile(text::Text(bytes)) == decoded);
  if (encoding == text::TextEncoding::Ansi) FUZZ_CHECK(decoded == bytes.substr(0, bytes.find('\0')));
  FUZZ_CHECK(HasNoZero(text::Utf8BytesToText(bytes)));
  FUZZ_CHECK(HasNoZero(text::Utf16BytesToText(bytes, text::TextEncoding::Utf16Le)));
  FUZZ_CHECK(HasNoZero(text::Utf16BytesToText(bytes, text::TextEncoding::Utf16Be)));
  return 0;
}

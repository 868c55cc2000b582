// Takes arbitrary bytes as a UTF-8 or UTF-16 file into kept form and back
// (qxtxt-batch --utf8). Beyond crashes it checks what the output relies on:
// the kept text holds no zero byte, the characters come back as UTF-8 that
// holds no zero either, and a file of UTF-8 characters without line ends,
// zero or leading byte-order mark comes back byte for byte, with nothing
// replaced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "batch/kept_text.h"
#include "fuzz/fuzz_check.h"
#include "platform/code_page.h"

namespace {

// Whether `bytes` are well-formed UTF-8: the converters there and back
// change nothing.
bool IsUtf8(std::string_view bytes) { return platform::Utf16ToUtf8(platform::Utf8ToUtf16(bytes)) == bytes; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (text::TextEncoding encoding :
       {text::TextEncoding::Utf8, text::TextEncoding::Utf16Le, text::TextEncoding::Utf16Be}) {
    uint64_t replaced = 0;
    const text::Text kept = batch::KeptTextOfFile(bytes, encoding, &replaced);
    FUZZ_CHECK(kept.find('\0') == text::Text::npos);
    const std::string back = batch::Utf8OfKeptText(kept);
    FUZZ_CHECK(back.find('\0') == std::string::npos);
    if (encoding != text::TextEncoding::Utf8) continue;
    const bool plain = bytes.find_first_of(std::string("\r\n\0", 3)) == std::string::npos &&
                       !bytes.starts_with("\xEF\xBB\xBF") && IsUtf8(bytes);
    if (plain) {
      FUZZ_CHECK(back == bytes);
      FUZZ_CHECK(replaced == 0);
    }
  }
  return 0;
}

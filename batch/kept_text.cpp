#include "batch/kept_text.h"


#include "toolkit/line_ends.h"
#include "platform/code_page.h"

namespace batch {
namespace {

constexpr char kPairEnd = '\xFF';
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void AppendKept(std::string& out, std::string_view utf8) {
  for (char byte : utf8) out += {byte, kPairEnd};
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// The units that are no character: surrogates out of pairs, and the U+FFFD
// that stands for a lone last byte.
uint64_t UnpairedUnits(std::u16string_view units, bool lone_last_byte) {
  uint64_t count = lone_last_byte ? 1 : 0;
  for (size_t i = 0; i < units.size(); ++i) {
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
      ++count;
    }
  }
  return count;
}

// The file's characters as UTF-8, up to the first zero character.
std::string Utf8OfFile(std::string& bytes, text::TextEncoding encoding, uint64_t* replaced) {
  if (encoding == text::TextEncoding::Utf8) {
    const size_t zero = std::string_view(bytes).find('\0');
    if (zero != std::string_view::npos) bytes.resize(zero);
    return std::move(bytes);
  }
  std::u16string units = text::Utf16UnitsOfBytes(bytes, encoding);
  const size_t zero = units.find(u'\0');
  const bool lone_last_byte = bytes.size() % 2 == 1 && zero == std::u16string::npos;
  if (zero != std::u16string::npos) units.resize(zero);
  *replaced += UnpairedUnits(units, lone_last_byte);
  return platform::Utf16ToUtf8(units);
}

// The UTF-8 character whose kept form starts at `at` (a lead byte of UTF-8,
// then FF, and as many continuation bytes each followed by FF as it needs);
// its length in `text`, or 0 when no such form starts there.
size_t KeptFormAt(std::string_view text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const size_t bytes = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (bytes == 0 || at + 2 * bytes > text.size()) return 0;
  for (size_t k = 0; k < bytes; ++k) {
    if (text[at + 2 * k + 1] != kPairEnd) return 0;
    if (k > 0 && (static_cast<unsigned char>(text[at + 2 * k]) & 0xC0) != 0x80) return 0;
  }
  return 2 * bytes;
}

}  // namespace

// A pair must begin a character to the jobs. Where the text before it ends
// inside one (after "€", the code page's one byte from 0x80 up that is a
// character of its own, which the jobs take for a lead byte), an FF first
// ends that character, as the window's '?' would end it.
text::Text KeptTextOfFile(std::string bytes, text::TextEncoding encoding, uint64_t* replaced) {
  const std::string utf8 = Utf8OfFile(bytes, encoding, replaced);
  std::string_view characters = utf8;
  // A UTF-8 byte-order mark is no character of the text.
  if (encoding == text::TextEncoding::Utf8 && characters.starts_with("\xEF\xBB\xBF")) characters.remove_prefix(3);
  size_t aligned = 0;  // a character start of the output: no pair begins before it
  text::Text kept = platform::Utf8ToCp936Keeping(
      characters, [replaced, &aligned](std::string& out, std::string_view character, std::string_view) {
        const bool starts_none = character.size() == 1;  // a byte from 0x80 up that starts no character
        if (starts_none) ++*replaced;
        if (!text::IsCharacterStart(std::string_view(out).substr(aligned), out.size() - aligned)) out += kPairEnd;
        AppendKept(out, starts_none ? kReplacement : character);
        aligned = out.size();
      });
  return toolkit::WithCrLfLineEnds(std::move(kept));
}

// Pairs are found by their FF bytes, and taken only where the whole form
// stands: an FF of anything else, but for one just in front of a form, is
// left to the code page's converter.
std::string Utf8OfKeptText(std::string_view text) {
  std::string out;
  size_t converted = 0;  // the text before it is in `out`
  for (size_t end = text.find(kPairEnd); end != std::string_view::npos; end = text.find(kPairEnd, end + 1)) {
    if (end == 0) continue;
    const size_t start = end - 1;
    const size_t length = start >= converted ? KeptFormAt(text, start) : 0;
    if (length == 0) continue;
    const bool ended_by_ff = start > converted && text[start - 1] == kPairEnd;  // the FF that ends a "€"
    out += platform::Cp936ToUtf8ByTable(text.substr(converted, start - converted - ended_by_ff));
    for (size_t k = 0; k < length; k += 2) out += text[start + k];
    converted = start + length;
    end = converted - 1;
  }
  if (converted == 0) return platform::Cp936ToUtf8ByTable(text);
  return out + platform::Cp936ToUtf8ByTable(text.substr(converted));
}

}  // namespace batch

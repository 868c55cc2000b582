// The conversions that stand on the four primitives each platform provides.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/code_page.h"
#include "platform/code_page_support.h"

namespace platform {

std::string Cp936ToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  return Utf16ToUtf8(Cp936ToUtf16(gbk));
}

namespace {

// Code page 936 bytes of every character of the basic plane, as the
// platform's converter gives them: a value below 0x100 is one byte, a larger
// one two (lead byte high), kNothing none at all.
constexpr uint16_t kNothing = 0xFFFF;

// The table is filled a page of 256 characters at a time, when a text first
// holds one of them: a program that converts a few captions asks the
// converter about a few pages, not about the whole plane. Any thread may
// look up; a page is filled once, under a lock, and then read without one.
class Cp936Table {
 public:
  uint16_t operator[](char16_t unit) {
    const size_t page = unit >> 8;
    if (!filled_[page].load(std::memory_order_acquire)) Fill(page);
    return bytes_of_[unit];
  }

 private:
  static constexpr uint32_t kPage = 0x100;

  void Fill(size_t page) {
    std::lock_guard lock(filling_);
    if (filled_[page].load(std::memory_order_relaxed)) return;
    const uint32_t first = uint32_t(page) * kPage;
    for (uint32_t run = first; run < first + kPage; run += kRun) FillRun(run);
    filled_[page].store(true, std::memory_order_release);
  }

  // A run of the converter over kRun characters, each followed by U+0000: no
  // character but U+0000 itself gives a zero byte, so the zeros mark where
  // each character's bytes end. Short runs, because a converter may work its
  // way back through a run for every character it cannot convert.
  static constexpr uint32_t kRun = 8;
  void FillRun(uint32_t first) {
    if (first >= 0xD800 && first < 0xE000) {  // surrogates: runs never straddle them
      std::fill_n(bytes_of_.begin() + first, kRun, uint16_t('?'));
      return;
    }
    std::u16string units;
    for (uint32_t unit = first; unit < first + kRun; ++unit) units += {static_cast<char16_t>(unit), u'\0'};
    const std::string gbk = Utf16ToCp936(units);
    size_t start = 0;
    for (uint32_t unit = first; unit < first + kRun; ++unit) {
      const size_t end = unit == 0 ? 1 : gbk.find('\0', start);
      const unsigned char* bytes = reinterpret_cast<const unsigned char*>(gbk.data() + start);
      bytes_of_[unit] = end - start == 0   ? kNothing
                        : end - start == 1 ? bytes[0]
                                           : static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
      start = end + 1;
    }
  }

  std::array<uint16_t, 0x10000> bytes_of_{};
  std::array<std::atomic<bool>, 0x10000 / kPage> filled_{};
  std::mutex filling_;
};

Cp936Table& Cp936OfBasicPlane() {
  static Cp936Table table;
  return table;
}

void AppendCp936(std::string& out, uint16_t bytes) {
  if (bytes == kNothing) return;
  if (bytes >= 0x100) out.push_back(static_cast<char>(bytes >> 8));
  out.push_back(static_cast<char>(bytes & 0xFF));
}

// Supplementary characters are rare; the converter decides, as some of them
// convert to nothing.
std::string Supplementary(char16_t high, char16_t low) {
  const char16_t pair[2] = {high, low};
  return Utf16ToCp936(std::u16string_view(pair, 2));
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// The units from `i` on that are ASCII, narrowed into `out` eight at a
// time; gives the index of the first unit that is not.
size_t NarrowAscii(std::u16string_view utf16, size_t i, char* out) {
#if defined(__SSE2__)
  const __m128i high_bits = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; i + 8 <= utf16.size(); i += 8, out += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf16.data() + i));
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, high_bits), _mm_setzero_si128());
    if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
  }
#endif
  for (; i < utf16.size() && utf16[i] < 0x80; ++i) *out++ = static_cast<char>(utf16[i]);
  return i;
}

// What the platform's converter makes of the bytes from 0x80 up: each pair
// of a lead byte and the byte after it (0 where the pair is no character:
// the lead then stands alone), each such byte followed by one that ends
// the character ("alone"), and each one at the very end of a text.
struct Cp936Decoding {
  std::vector<char16_t> pairs = std::vector<char16_t>(128 * 256);  // [lead - 0x80][second]
  char16_t alone[128], at_end[128];
};

const Cp936Decoding& Cp936DecodingTable() {
  static const Cp936Decoding decoding = [] {
    Cp936Decoding d;
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
      for (unsigned second = 0; second < 0x100; ++second) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(second)};
        const std::u16string units = Cp936ToUtf16(std::string_view(pair, 2));
        if (units.size() == 1) d.pairs[(lead - 0x80) * 256 + second] = units[0];
      }
      const char followed[2] = {static_cast<char>(lead), ' '};  // no second byte lies below 0x40
      d.alone[lead - 0x80] = Cp936ToUtf16(std::string_view(followed, 2))[0];
      const char last = static_cast<char>(lead);
      d.at_end[lead - 0x80] = Cp936ToUtf16(std::string_view(&last, 1))[0];
    }
    return d;
  }();
  return decoding;
}

// The unit of the character that starts at gbk[i] (a byte from 0x80 up),
// as the converter decodes it; moves `i` past the character.
char16_t DecodeCp936(const Cp936Decoding& decoding, std::string_view gbk, size_t& i) {
  const unsigned char byte = static_cast<unsigned char>(gbk[i]);
  if (i + 1 == gbk.size()) {
    ++i;
    return decoding.at_end[byte - 0x80];
  }
  if (char16_t unit = decoding.pairs[(byte - 0x80) * 256 + static_cast<unsigned char>(gbk[i + 1])]) {
    i += 2;
    return unit;
  }
  ++i;
  return decoding.alone[byte - 0x80];
}

// The UTF-8 of one unit into `out` (room for three bytes); gives how many
// bytes. A surrogate alone is no character: U+FFFD, as the converter writes.
size_t EncodeUtf8(char16_t unit, char* out) {
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
    return 1;
  }
  if (unit < 0x800) {
    out[0] = static_cast<char>(0xC0 | unit >> 6);
    out[1] = static_cast<char>(0x80 | (unit & 0x3F));
    return 2;
  }
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) unit = u'\uFFFD';
  out[0] = static_cast<char>(0xE0 | unit >> 12);
  out[1] = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
  out[2] = static_cast<char>(0x80 | (unit & 0x3F));
  return 3;
}

}  // namespace

size_t Cp936ToUtf16ByTable(std::string_view gbk, char16_t* out) {
  const Cp936Decoding& decoding = Cp936DecodingTable();
  char16_t* const start = out;
  for (size_t i = 0; i < gbk.size();) {
    const unsigned char byte = static_cast<unsigned char>(gbk[i]);
    if (byte < 0x80) {
      *out++ = byte;
      ++i;
    } else {
      *out++ = DecodeCp936(decoding, gbk, i);
    }
  }
  return size_t(out - start);
}

// Gathered a few kilobytes at a time on the stack, so that the result is
// neither reserved at its largest size (three bytes for every byte) nor
// grown a character at a time.
std::string Cp936ToUtf8ByTable(std::string_view gbk) {
  const Cp936Decoding& decoding = Cp936DecodingTable();
  constexpr size_t kPiece = 4096, kAsciiRun = 16;
  char piece[kPiece + kAsciiRun];
  size_t used = 0;
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  for (size_t i = 0; i < gbk.size();) {
    if (used >= kPiece) {
      out.append(piece, used);
      used = 0;
    }
#if defined(__SSE2__)
    if (i + kAsciiRun <= gbk.size()) {  // sixteen ASCII bytes at once, as most of a record's bytes are
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gbk.data() + i));
      if (_mm_movemask_epi8(bytes) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(piece + used), bytes);
        used += kAsciiRun;
        i += kAsciiRun;
        continue;
      }
    }
#endif
    const unsigned char byte = static_cast<unsigned char>(gbk[i]);
    if (byte < 0x80) {
      piece[used++] = static_cast<char>(byte);
      ++i;
    } else {
      used += EncodeUtf8(DecodeCp936(decoding, gbk, i), piece + used);
    }
  }
  out.append(piece, used);
  return out;
}

// Written in place: a unit gives two bytes at most, and so does each unit of
// a pair. The table gives '?' for a lone surrogate, as the converter does.
std::string Utf16ToCp936ByTable(std::u16string_view utf16) {
  Cp936Table& cp936 = Cp936OfBasicPlane();
  std::string out(2 * utf16.size(), '\0');
  size_t used = 0;
  for (size_t i = 0; i < utf16.size();) {
    const size_t ascii_end = NarrowAscii(utf16, i, out.data() + used);
    used += ascii_end - i;
    if ((i = ascii_end) == utf16.size()) break;
    const char16_t unit = utf16[i++];
    if (IsHighSurrogate(unit) && i < utf16.size() && IsLowSurrogate(utf16[i])) {
      std::string bytes = Supplementary(unit, utf16[i++]);
      out.replace(used, bytes.size(), bytes);
      used += bytes.size();
      continue;
    }
    const uint16_t bytes = cp936[unit];
    if (bytes == kNothing) continue;
    if (bytes >= 0x100) out[used++] = static_cast<char>(bytes >> 8);
    out[used++] = static_cast<char>(bytes & 0xFF);
  }
  out.resize(used);
  return out;
}

namespace {

// Straight from UTF-8 to code page 936 through the table: dropped files of a
// hundred megabytes are decoded at memory speed rather than through two
// converters and a UTF-16 copy. Results equal those of the two converters,
// but for what `unheld` writes where the code page falls short: it is given
// the output, the character's UTF-8 bytes (one byte, for a byte that starts
// no character) and what the converters write for it ("?", or nothing).
template <typename Unheld>
std::string ConvertUtf8ToCp936(std::string_view utf8, Unheld&& unheld) {
  if (IsAscii(utf8)) return std::string(utf8);
  Cp936Table& cp936 = Cp936OfBasicPlane();
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    size_t ascii_end = i;
    while (ascii_end < utf8.size() && static_cast<unsigned char>(utf8[ascii_end]) < 0x80) ++ascii_end;
    out.append(utf8, i, ascii_end - i);
    i = ascii_end;
    if (i == utf8.size()) break;
    uint32_t code_point = 0;
    size_t length = DecodeUtf8(utf8, i, &code_point);
    if (length == 0) {
      unheld(out, utf8.substr(i, 1), "?");  // one replacement character per undecodable byte
      ++i;
      continue;
    }
    // Any character here lies above ASCII: "?" is the default character.
    if (code_point < 0x10000) {
      const uint16_t bytes = cp936[code_point];
      if (bytes == kNothing || bytes == '?') {
        unheld(out, utf8.substr(i, length), bytes == '?' ? "?" : "");
      } else {
        AppendCp936(out, bytes);
      }
    } else {
      const std::string bytes =
          Supplementary(char16_t(0xD7C0 + (code_point >> 10)), char16_t(0xDC00 | (code_point & 0x3FF)));
      if (bytes.empty() || bytes == "?") {
        unheld(out, utf8.substr(i, length), bytes);
      } else {
        out += bytes;
      }
    }
    i += length;
  }
  return out;
}

}  // namespace

std::string Utf8ToCp936(std::string_view utf8) {
  return ConvertUtf8ToCp936(utf8, [](std::string& out, std::string_view, std::string_view converted) {
    out += converted;
  });
}

std::string Utf8ToCp936Keeping(std::string_view utf8, const UnheldWriter& unheld) {
  return ConvertUtf8ToCp936(utf8, unheld);
}

}  // namespace platform

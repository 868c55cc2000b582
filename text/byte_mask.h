// Where a byte value stands in a block of 16 bytes, found in one step.
//
// The scans over whole texts (separators, line ends) look at 16 bytes at a
// time with this and at single bytes only where a mask has a bit. SSE2 does
// the comparison where the compiler targets it; elsewhere a plain loop gives
// the same masks.
//
// Contract: ByteMask::Of(p) reads exactly the 16 bytes from p and sets bit k
// when p[k] equals the byte; CountIn(text) counts the byte in the text. Pure;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

class ByteMask {
 public:
  static constexpr size_t kBlock = 16;

#if defined(__SSE2__)
  explicit ByteMask(char byte) : repeated_(_mm_set1_epi8(byte)), byte_(byte) {}
  uint32_t Of(const char* p) const {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, repeated_)));
  }
  // Each of the 16 lanes counts the matches in its place (a match compares
  // as -1, which is subtracted) for up to 255 blocks; then the lanes are
  // summed in one step.
  size_t CountIn(std::string_view text) const {
    size_t count = 0, i = 0;
    while (i + kBlock <= text.size()) {
      __m128i lanes = _mm_setzero_si128();
      for (size_t blocks = 0; blocks < 255 && i + kBlock <= text.size(); ++blocks, i += kBlock) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, repeated_));
      }
      const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
      count += size_t(_mm_cvtsi128_si32(sums)) + size_t(_mm_extract_epi16(sums, 4));
    }
    for (; i < text.size(); ++i) count += text[i] == byte_;
    return count;
  }

 private:
  __m128i repeated_;
  char byte_;
#else
  explicit ByteMask(char byte) : byte_(byte) {}
  uint32_t Of(const char* p) const {
    uint32_t mask = 0;
    for (size_t k = 0; k < kBlock; ++k) mask |= uint32_t(p[k] == byte_) << k;
    return mask;
  }
  size_t CountIn(std::string_view text) const {
    size_t count = 0;
    for (char c : text) count += c == byte_;
    return count;
  }

 private:
  char byte_;
#endif
};

}  // namespace text

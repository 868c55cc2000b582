// Where a byte value stands in a block of 16 bytes, found in one step.
//
// The scans over whole texts (separators, line ends) look at 16 bytes at a
// time with this and at single bytes only where a mask has a bit. SSE2 does
// the comparison where the compiler targets it; elsewhere a plain loop gives
// the same masks.
//
// Contract: ByteMask::Of(p) reads exactly the 16 bytes from p and sets bit k
// when p[k] equals the byte. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

class ByteMask {
 public:
  static constexpr size_t kBlock = 16;

#if defined(__SSE2__)
  explicit ByteMask(char byte) : repeated_(_mm_set1_epi8(byte)) {}
  uint32_t Of(const char* p) const {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, repeated_)));
  }

 private:
  __m128i repeated_;
#else
  explicit ByteMask(char byte) : byte_(byte) {}
  uint32_t Of(const char* p) const {
    uint32_t mask = 0;
    for (size_t k = 0; k < kBlock; ++k) mask |= uint32_t(p[k] == byte_) << k;
    return mask;
  }

 private:
  char byte_;
#endif
};

}  // namespace text

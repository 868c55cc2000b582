#include "toolkit/line_ends.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace toolkit {
namespace {

// Whether one of the eight bytes lies below 14, as CR (13) and LF (10) do.
bool MayHoldLineEnd(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  return ((word - 14 * kOnes) & ~word & kHighs) != 0;
}

// The index of the first CR or LF at or after `i`, or the size. Sixteen
// bytes at a time where SSE2 is there, the last sixteen read as one block
// too; eight at a time as words where it is not, and for pieces shorter than
// a block: appended pieces are mostly short and hold no line end, or one at
// their end.
[[gnu::always_inline]] inline size_t NextLineEndByte(std::string_view piece, size_t i) {
  const char* data = piece.data();
  const size_t size = piece.size();
#if defined(__SSE2__)
  constexpr size_t kBlock = 16;
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  auto line_ends_in_block = [&](size_t k) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
  };
  for (; i + kBlock <= size; i += kBlock) {
    if (const unsigned found = line_ends_in_block(i)) return i + size_t(std::countr_zero(found));
  }
  if (i < size && size >= kBlock) {
    const unsigned found = line_ends_in_block(size - kBlock) >> (kBlock - (size - i));
    return found ? i + size_t(std::countr_zero(found)) : size;
  }
#endif
  auto is_line_end = [data](size_t k) { return data[k] == '\r' || data[k] == '\n'; };
  auto word_at = [data](size_t k) {
    uint64_t word;
    std::memcpy(&word, data + k, 8);
    return word;
  };
  for (; i + 8 <= size; i += 8) {
    if (!MayHoldLineEnd(word_at(i))) continue;
    for (size_t k = i; k < i + 8; ++k) {
      if (is_line_end(k)) return k;
    }
  }
  if (i < size && size >= 8 && !MayHoldLineEnd(word_at(size - 8))) return size;
  while (i < size && !is_line_end(i)) ++i;
  return i;
}

// Every LF follows a CR and every CR is followed by an LF: from the second
// byte on, a byte is an LF exactly when the byte before it is a CR. With
// kNoZero, no byte is zero either. In one pass, sixteen bytes at a time
// where SSE2 is there: each block's LFs set against the CRs of the block
// one byte earlier, the differences (and zeros) gathered and looked at once
// a page, so that a text that fails is left early.
template <bool kNoZero>
bool CrLfOnly(std::string_view text) {
  const char* const p = text.data();
  const size_t size = text.size();
  if (size == 0) return true;
  if (p[0] == '\n' || p[size - 1] == '\r' || (kNoZero && p[0] == '\0')) return false;
  size_t i = 1;
#if defined(__SSE2__)
  constexpr size_t kBlock = 16, kPage = 4096;
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  while (i + kBlock <= size) {
    const size_t page_end = std::min(size, i + kPage);
    __m128i differ = _mm_setzero_si128();
    auto compare_block = [&](size_t k) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      const __m128i after_cr = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k - 1)), cr);
      differ = _mm_or_si128(differ, _mm_xor_si128(after_cr, _mm_cmpeq_epi8(block, lf)));
      if constexpr (kNoZero) differ = _mm_or_si128(differ, _mm_cmpeq_epi8(block, zero));
    };
    for (; i + 4 * kBlock <= page_end; i += 4 * kBlock) {
      for (size_t k = 0; k < 4 * kBlock; k += kBlock) compare_block(i + k);
    }
    for (; i + kBlock <= page_end; i += kBlock) compare_block(i);
    if (_mm_movemask_epi8(differ) != 0) return false;
  }
#endif
  for (; i < size; ++i) {
    if ((p[i - 1] == '\r') != (p[i] == '\n') || (kNoZero && p[i] == '\0')) return false;
  }
  return true;
}

}  // namespace

bool HasOnlyCrLfLineEnds(std::string_view text) { return CrLfOnly<false>(text); }

bool HasOnlyCrLfLineEndsAndNoZero(std::string_view text) { return CrLfOnly<true>(text); }

void AppendLines(text::Text& out, std::string_view piece, bool& ends_with_lone_cr) {
  if (piece.empty()) return;  // changes nothing: a CR before it still takes an LF after it
  // A long piece is mostly lines with CR LF already: one pass tells.
  constexpr size_t kLongPiece = 256;
  if (!ends_with_lone_cr && piece.size() >= kLongPiece && HasOnlyCrLfLineEnds(piece)) {
    out.append(piece);
    return;
  }
  // Most pieces hold no line end, or one CR LF at their end (a job's line).
  const size_t first = NextLineEndByte(piece, 0);
  const bool one_crlf_at_end = first + 2 == piece.size() && piece[first] == '\r' && piece[first + 1] == '\n';
  if (!ends_with_lone_cr && (first == piece.size() || one_crlf_at_end)) {
    out.append(piece);
    return;
  }
  size_t i = 0;
  if (ends_with_lone_cr && !piece.empty() && piece[0] == '\n') i = 1;
  ends_with_lone_cr = false;
  while (i < piece.size()) {
    size_t end = NextLineEndByte(piece, i);
    out.append(piece.data() + i, end - i);
    if (end == piece.size()) break;
    out.append(text::kLineEnd);
    if (piece[end] == '\r' && end + 1 < piece.size() && piece[end + 1] == '\n') {
      i = end + 2;
    } else {
      ends_with_lone_cr = piece[end] == '\r' && end + 1 == piece.size();
      i = end + 1;
    }
  }
}

text::Text WithCrLfLineEnds(text::Text text) {
  if (HasOnlyCrLfLineEnds(text)) return text;
  text::Text lines;
  bool no_lone_cr = false;
  AppendLines(lines, text, no_lone_cr);
  return lines;
}

}  // namespace toolkit

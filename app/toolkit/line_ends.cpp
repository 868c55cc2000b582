#include "app/toolkit/line_ends.h"

#include <cstdint>
#include <cstring>

namespace toolkit {
namespace {

// Whether one of the eight bytes lies below 14, as CR (13) and LF (10) do.
bool MayHoldLineEnd(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  return ((word - 14 * kOnes) & ~word & kHighs) != 0;
}

// The index of the first CR or LF at or after `i`, or the size. Eight bytes
// at a time, the last eight read as one word too: appended pieces are mostly
// short and hold no line end.
[[gnu::always_inline]] inline size_t NextLineEndByte(std::string_view piece, size_t i) {
  const char* data = piece.data();
  auto is_line_end = [data](size_t k) { return data[k] == '\r' || data[k] == '\n'; };
  auto word_at = [data](size_t k) {
    uint64_t word;
    std::memcpy(&word, data + k, 8);
    return word;
  };
  for (; i + 8 <= piece.size(); i += 8) {
    if (!MayHoldLineEnd(word_at(i))) continue;
    for (size_t k = i; k < i + 8; ++k) {
      if (is_line_end(k)) return k;
    }
  }
  if (i < piece.size() && piece.size() >= 8 && !MayHoldLineEnd(word_at(piece.size() - 8))) return piece.size();
  while (i < piece.size() && !is_line_end(i)) ++i;
  return i;
}

// Every LF follows a CR, and there are as many CRs as LFs, so no CR stands
// alone. Both through memchr, a line at a time: it outruns a scan of the
// bytes on lines of a hundred bytes and more, as most texts have.
bool HasOnlyCrLfLineEnds(std::string_view text) {
  const char* const end = text.data() + text.size();
  size_t lfs = 0;
  for (const char* lf = text.data(); (lf = static_cast<const char*>(std::memchr(lf, '\n', size_t(end - lf)))); ++lf) {
    if (lf == text.data() || lf[-1] != '\r') return false;
    ++lfs;
  }
  size_t crs = 0;
  for (const char* cr = text.data(); (cr = static_cast<const char*>(std::memchr(cr, '\r', size_t(end - cr)))); ++cr) {
    if (++crs > lfs) return false;
  }
  return true;
}

}  // namespace

void AppendLines(text::Text& out, std::string_view piece, bool& ends_with_lone_cr) {
  if (!ends_with_lone_cr && NextLineEndByte(piece, 0) == piece.size()) {  // most pieces: no line end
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

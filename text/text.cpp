#include "text/text.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "text/byte_mask.h"

namespace text {
namespace {

size_t CharWidth(std::string_view text, size_t i) { return IsLeadByte(text[i]) ? 2 : 1; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesAt(std::string_view text, size_t i, std::string_view search, bool case_insensitive) {
  if (!case_insensitive) {
    for (size_t k = 0; k < search.size(); ++k) {
      if (text[i + k] != search[k]) return false;
    }
    return true;
  }
  for (size_t k = 0; k < search.size(); ++k) {
    if (AsciiLower(text[i + k]) != AsciiLower(search[k])) return false;
  }
  return true;
}

// Whether the byte at q starts a character, given that `known` (<= q) does.
// Every byte below 0x80 ends a character, so q starts one exactly when the
// run of lead-range bytes right before it, back to `known`, has even length.
bool StartsCharacter(const char* data, size_t known, size_t q) {
  size_t run_start = q;
  while (run_start > known && IsLeadByte(data[run_start - 1])) --run_start;
  return (q - run_start) % 2 == 0;
}

// The index of the first line end (CR LF) at a character start at or after
// `known` (itself one), or npos. It is looked for by its LF, with memchr,
// which outruns the blocks of MatchFinder on lines of a hundred bytes and
// more.
size_t NextLineEnd(const char* data, size_t size, size_t known) {
  if (known + 1 < size && data[known] == '\r' && data[known + 1] == '\n') return known;  // an empty line
  for (size_t at = known + 1; at < size;) {  // an LF at `at` or later may end a match
    const char* lf = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
    if (!lf) break;
    const size_t q = size_t(lf - data) - 1;  // where the CR must stand; never before `known`
    at = q + 2;
    if (data[q] != '\r') continue;
    if (StartsCharacter(data, known, q)) return q;
    known = q + 1;  // q is a second byte: a character starts after it
  }
  return std::string_view::npos;
}

// Finds a search text (not empty) at character starts, going through a text
// from front to back. The candidates come a block of positions at a time
// from their first two bytes (the first alone when there is one); each is
// then tested for being a character start by the parity of the lead-range
// run in front of it, back to the last position known to start one, and
// compared in full. That boundary only moves forward, so every byte is
// walked over at most once by those tests. A line end (CR LF) is looked for
// by NextLineEnd.
class MatchFinder {
 public:
  explicit MatchFinder(std::string_view search)
      : search_(search), two_(search.size() >= 2), line_end_(search == kLineEnd),
        repeated_(search.size() <= kLongestRun && search.find_first_not_of(search[0]) == std::string_view::npos),
        first_(search[0]), second_(two_ ? search[1] : 0) {
    if (search.size() >= 4 && search.size() <= 8) {
      head_ = Load<uint32_t>(search.data());
      tail_ = Load<uint32_t>(search.data() + search.size() - 4);
    }
  }

  // The index of the first match at or after `from` (a character start), or
  // npos.
  [[gnu::always_inline]] size_t Next(std::string_view text, size_t from) const {
    size_t found = std::string_view::npos;
    Scan(text, from, [&found](size_t match) __attribute__((always_inline)) {
      found = match;
      return std::string_view::npos;
    });
    return found;
  }

  // Calls on_match(q) with the index of every match at or after `from` (a
  // character start), in order; on_match gives where the search goes on (a
  // character start past the match), or npos to end it. One pass over the
  // text however many matches it holds. Always inlined: splitting a line
  // runs it for every line.
  template <typename OnMatch>
  [[gnu::always_inline]] void Scan(std::string_view text, size_t from, OnMatch on_match) const {
    if (text.size() < search_.size()) return;
    const char* data = text.data();
    size_t known = from;  // a character start; no match starts before it
    if (line_end_) return ScanLineEnds(data, text.size(), known, on_match);
    const size_t last = text.size() - search_.size();  // last index where it fits
    const size_t extra = two_ ? 1 : 0;  // the second byte's compare reads one byte further
    size_t i = from;
    if (repeated_ && (i = ScanRuns(data, text.size(), i, known, on_match)) == std::string_view::npos) return;
    for (; i + 2 * kBlock + extra <= text.size(); i += 2 * kBlock) {
      if (!MatchesIn(data, i, Candidates(data + i) | Candidates(data + i + kBlock) << kBlock, last, known,
                     on_match)) {
        return;
      }
    }
    if (i + kBlock + extra <= text.size()) {
      if (!MatchesIn(data, i, Candidates(data + i), last, known, on_match)) return;
      i += kBlock;
    }
    for (size_t q = i; q <= last; ++q) {
      if (q >= known && StartsLikeIt(data + q) && IsMatch(data, known, q) &&
          (known = on_match(q)) == std::string_view::npos) {
        return;
      }
    }
  }

 private:
  static constexpr size_t kBlock = ByteMask::kBlock;
  static constexpr size_t kLongestRun = 4;

  // A search text of one byte repeated, up to kLongestRun times (as "----"):
  // the positions of that byte in 48 bytes give the matches of 32 positions
  // themselves, so that no candidate needs comparing and none lies inside a
  // match (each round's last block is the next round's first). Gives where
  // the other scans are to go on, or npos when on_match ended the search.
  template <typename OnMatch>
  [[gnu::always_inline]] size_t ScanRuns(const char* data, size_t size, size_t i, size_t& known,
                                         OnMatch& on_match) const {
    if (i + 3 * kBlock > size) return i;
    uint64_t first_block = first_.Of(data + i);
    for (; i + 3 * kBlock <= size; i += 2 * kBlock) {
      const uint64_t third_block = first_.Of(data + i + 2 * kBlock);
      const uint64_t bytes = first_block | uint64_t{first_.Of(data + i + kBlock)} << kBlock | third_block << 2 * kBlock;
      // Where the byte starts a run as long as the search text.
      const size_t length = search_.size();
      uint64_t runs = length >= 2 ? bytes & bytes >> 1 : bytes;
      if (length == 3) runs &= bytes >> 2;
      if (length == 4) runs &= runs >> 2;
      for (uint32_t mask = uint32_t(runs); mask != 0; mask &= mask - 1) {
        const size_t q = i + size_t(std::countr_zero(mask));
        if (q < known) continue;
        if (!StartsCharacter(data, known, q)) {
          known = q + 1;  // q is a second byte: a character starts after it
          continue;
        }
        if ((known = on_match(q)) == std::string_view::npos) return std::string_view::npos;
      }
      first_block = third_block;
    }
    return i;
  }

  // The positions among kBlock from p where StartsLikeIt holds.
  uint32_t Candidates(const char* p) const { return two_ ? first_.Of(p) & second_.Of(p + 1) : first_.Of(p); }

  bool StartsLikeIt(const char* p) const { return p[0] == search_[0] && (!two_ || p[1] == search_[1]); }

  // Reports the matches among the candidates `mask` of the block at i;
  // false once on_match ended the search.
  template <typename OnMatch>
  [[gnu::always_inline]] bool MatchesIn(const char* data, size_t i, uint32_t mask, size_t last, size_t& known,
                                        OnMatch& on_match) const {
    while (mask != 0) {
      const size_t q = i + size_t(std::countr_zero(mask));
      mask &= mask - 1;
      if (q > last) return false;
      if (q < known || !IsMatch(data, known, q)) continue;
      if ((known = on_match(q)) == std::string_view::npos) return false;
      // The candidates inside the match (as in "----") need no look.
      mask = known - i < 32 ? mask & ~uint32_t{0} << (known - i) : 0;
    }
    return true;
  }

  template <typename OnMatch>
  [[gnu::always_inline]] static void ScanLineEnds(const char* data, size_t size, size_t known, OnMatch& on_match) {
    for (size_t q; (q = NextLineEnd(data, size, known)) != std::string_view::npos;) {
      if ((known = on_match(q)) == std::string_view::npos) return;
    }
  }

  // Whether the candidate at q (StartsLikeIt holds) is a match; when not,
  // moves `known` on to the next character start after q.
  bool IsMatch(const char* data, size_t& known, size_t q) const {
    if (!StartsCharacter(data, known, q)) {
      known = q + 1;  // q is a second byte: a character starts after it
      return false;
    }
    if (RestMatches(data + q)) return true;
    known = q + (IsLeadByte(data[q]) ? 2 : 1);
    return false;
  }

  // Separators are short: from four to eight bytes two overlapping words
  // compare them, otherwise a plain loop; both beat a call to memcmp.
  bool RestMatches(const char* p) const {
    const size_t size = search_.size();
    if (size >= 4 && size <= 8) return Load<uint32_t>(p) == head_ && Load<uint32_t>(p + size - 4) == tail_;
    for (size_t k = two_ ? 2 : 1; k < size; ++k) {
      if (p[k] != search_[k]) return false;
    }
    return true;
  }

  template <typename Word>
  static Word Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  std::string_view search_;
  bool two_, line_end_, repeated_;
  ByteMask first_, second_;
  uint32_t head_ = 0, tail_ = 0;  // the first and last four bytes of a search text of four to eight
};

size_t FindExact(std::string_view text, size_t from, std::string_view search) {
  return MatchFinder(search).Next(text, from);
}

// Index of the first match of `search` at a character start at or after `i`
// (itself a character start), or npos. `search` is not empty.
size_t FindFrom(std::string_view text, size_t i, std::string_view search, bool case_insensitive) {
  if (!case_insensitive) return FindExact(text, i, search);
  if (text.size() < search.size()) return std::string_view::npos;
  const size_t last = text.size() - search.size();  // last index where it fits
  while (i <= last) {
    if (MatchesAt(text, i, search, true)) return i;
    i += CharWidth(text, i);
  }
  return std::string_view::npos;
}

int ToPosition(size_t index) { return index == std::string_view::npos ? -1 : static_cast<int>(index + 1); }

int FindForward(std::string_view text, std::string_view search, int start, bool case_insensitive) {
  if (start < 1) start = 1;
  if (static_cast<size_t>(start) > text.size()) return -1;
  if (search.empty()) return 1;
  return ToPosition(FindFrom(text, static_cast<size_t>(start - 1), search, case_insensitive));
}

bool IsSpaceAt(std::string_view text, size_t i) {
  if (text[i] == ' ') return true;
  return i + 1 < text.size() && text[i] == '\xA1' && text[i + 1] == '\xA1';
}

Text MapBytes(std::string_view text, char (*map)(char)) {
  Text out(text);
  for (size_t i = 0; i < out.size(); i += CharWidth(out, i)) out[i] = map(out[i]);
  return out;
}

}  // namespace

bool IsCharacterStart(std::string_view text, size_t i) { return StartsCharacter(text.data(), 0, i); }

int Length(std::string_view text) { return static_cast<int>(text.size()); }

bool IsEmpty(std::string_view text) { return text.empty(); }

Text Join(std::initializer_list<std::string_view> parts) {
  size_t total = 0;
  for (auto part : parts) total += part.size();
  Text out;
  out.reserve(total);
  for (auto part : parts) out.append(part);
  return out;
}

namespace {

// Calls take(piece) with the pieces Split gives, in order, while it gives
// true.
template <typename Take>
[[gnu::always_inline]] inline void ForEachPiece(std::string_view text, std::string_view separator, Take take) {
  if (text.empty()) return;
  if (separator.empty()) {
    take(text);
    return;
  }
  const MatchFinder finder(separator);
  size_t piece_start = 0;
  bool more = true;
  finder.Scan(text, 0, [&](size_t match) __attribute__((always_inline)) {
    more = take(std::string_view(text.data() + piece_start, match - piece_start));
    piece_start = match + separator.size();
    return more ? piece_start : std::string_view::npos;
  });
  if (more && piece_start < text.size()) take(std::string_view(text.data() + piece_start, text.size() - piece_start));
}

}  // namespace

size_t SplitInto(std::string_view text, std::string_view separator, std::span<std::string_view> pieces) {
  size_t count = 0;
  if (pieces.empty()) return 0;
  ForEachPiece(text, separator, [&](std::string_view piece) __attribute__((always_inline)) {
    pieces[count++] = piece;
    return count < pieces.size();
  });
  return count;
}

Pieces Split(std::string_view text, std::string_view separator) {
  Pieces pieces;
  ForEachPiece(text, separator, [&pieces](std::string_view piece) {
    pieces.push_back(piece);
    return true;
  });
  return pieces;
}

Pieces SplitLines(std::string_view text) { return Split(text, kLineEnd); }

size_t FindLineEnd(std::string_view text, size_t from) { return NextLineEnd(text.data(), text.size(), from); }

PieceRange::Iterator::Iterator(std::string_view text, std::string_view separator, bool done)
    : rest_(text), separator_(separator), done_(done || text.empty()) {
  if (!done_) ++*this;
}

size_t PieceRange::Count() const {
  size_t count = 0;
  for (auto it = begin(); it != end(); ++it) ++count;
  return count;
}

// Takes the next piece off the rest: up to the next separator, or the whole
// rest when there is none. A separator that ends the text ends the pieces.
PieceRange::Iterator& PieceRange::Iterator::operator++() {
  if (last_) {
    done_ = true;
    return *this;
  }
  // Lines, the common case, straight from the line-end search, without a
  // finder made for every piece.
  const size_t match = separator_.empty()        ? std::string_view::npos
                       : separator_ == kLineEnd ? NextLineEnd(rest_.data(), rest_.size(), 0)
                                                : FindExact(rest_, 0, separator_);
  if (match == std::string_view::npos) {
    piece_ = rest_;
    last_ = true;
  } else {
    piece_ = rest_.substr(0, match);
    rest_ = rest_.substr(match + separator_.size());
    last_ = rest_.empty();
  }
  return *this;
}

int Find(std::string_view text, std::string_view search, int start) {
  return FindForward(text, search, start, false);
}

int FindCaseInsensitive(std::string_view text, std::string_view search, int start) {
  return FindForward(text, search, start, true);
}

int FindLast(std::string_view text, std::string_view search, int start, bool case_insensitive) {
  std::string_view region;
  if (start > 1) region = text.substr(0, static_cast<size_t>(start - 1));
  if (search.empty()) return region.empty() ? -1 : 1;
  size_t found = std::string_view::npos;
  size_t i = 0;
  while ((i = FindFrom(region, i, search, case_insensitive)) != std::string_view::npos) {
    found = i;
    i += CharWidth(region, i);
  }
  return ToPosition(found);
}

Text Left(std::string_view text, int n) {
  if (n <= 0) return Text();
  return Text(text.substr(0, static_cast<size_t>(n)));
}

Text Right(std::string_view text, int n) {
  if (n <= 0) return Text();
  size_t count = std::min(text.size(), static_cast<size_t>(n));
  return Text(text.substr(text.size() - count));
}

Text Middle(std::string_view text, int start, int n) {
  if (start < 1 || static_cast<size_t>(start) > text.size() || n <= 0) return Text();
  return Text(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n)));
}

Text Decimal(long long value) { return std::to_string(value); }

int IntegerOfText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

Text TrimStart(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpaceAt(text, i)) i += CharWidth(text, i);
  return Text(text.substr(i));
}

Text TrimEnd(std::string_view text) {
  size_t kept = 0;  // end of the last character that is not a space
  size_t i = 0;
  while (i < text.size()) {
    size_t width = CharWidth(text, i);
    if (i + width > text.size()) return Text(text.substr(0, i));  // lone lead byte at the end
    if (!IsSpaceAt(text, i)) kept = i + width;
    i += width;
  }
  return Text(text.substr(0, kept));
}

Text TrimBoth(std::string_view text) { return TrimEnd(TrimStart(text)); }

Text UpperCase(std::string_view text) { return MapBytes(text, AsciiUpper); }

Text LowerCase(std::string_view text) { return MapBytes(text, AsciiLower); }

Text Spaces(int n) { return n < 1 ? Text() : Text(static_cast<size_t>(n), ' '); }

Text ReplaceAt(std::string_view text, int start, int n, std::string_view replacement) {
  size_t from = static_cast<size_t>(std::clamp<long long>(start, 1, static_cast<long long>(text.size()) + 1) - 1);
  size_t count = std::min(text.size() - from, static_cast<size_t>(std::max(n, 0)));
  return Join({text.substr(0, from), replacement, text.substr(from + count)});
}

Text TextOfBytes(const ByteArray& bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), 0);
  return Text(bytes.begin(), end);
}

bool BytesEqual(const ByteArray& a, const ByteArray& b) { return a == b; }

ByteArray MiddleBytes(const ByteArray& bytes, int start, int count) {
  if (start < 1 || static_cast<size_t>(start) > bytes.size() || count <= 0) return ByteArray();
  size_t from = static_cast<size_t>(start - 1);
  size_t n = std::min(bytes.size() - from, static_cast<size_t>(count));
  return ByteArray(bytes.begin() + from, bytes.begin() + from + n);
}

}  // namespace text

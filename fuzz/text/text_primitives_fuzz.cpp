// Checks the text primitives against the plain rules they stand for: a scan
// that steps one character at a time (one byte, or two from a lead byte on)
// and compares byte by byte. The fast code (memchr, run counting) must give
// the same pieces and positions for any text and separator.
//
// Input: byte 0 the separator's length (mod 8), bytes 1-2 a start position
// (-2 up to beyond the end), then the separator and the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "fuzz/fuzz_check.h"

namespace {

using text::IsLeadByte;

size_t Width(std::string_view text, size_t i) { return IsLeadByte(text[i]) ? 2 : 1; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool SameAt(std::string_view text, size_t i, std::string_view search, bool case_insensitive) {
  if (i + search.size() > text.size()) return false;
  for (size_t k = 0; k < search.size(); ++k) {
    char a = text[i + k], b = search[k];
    if (case_insensitive ? Lower(a) != Lower(b) : a != b) return false;
  }
  return true;
}

std::vector<std::string_view> ReferenceSplit(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) return {text};
  size_t piece_start = 0, i = 0;
  while (i + separator.size() <= text.size()) {
    if (SameAt(text, i, separator, false)) {
      pieces.push_back(text.substr(piece_start, i - piece_start));
      i += separator.size();
      piece_start = i;
    } else {
      i += Width(text, i);
    }
  }
  if (piece_start < text.size()) pieces.push_back(text.substr(piece_start));
  return pieces;
}

int ReferenceFind(std::string_view text, std::string_view search, int start, bool case_insensitive) {
  if (start < 1) start = 1;
  if (static_cast<size_t>(start) > text.size()) return -1;
  if (search.empty()) return 1;
  for (size_t i = static_cast<size_t>(start - 1); i + search.size() <= text.size(); i += Width(text, i)) {
    if (SameAt(text, i, search, case_insensitive)) return static_cast<int>(i + 1);
  }
  return -1;
}

int ReferenceFindLast(std::string_view text, std::string_view search, int start, bool case_insensitive) {
  std::string_view region = text;
  if (start <= 1) region = {};
  else if (static_cast<size_t>(start) <= text.size()) region = text.substr(0, static_cast<size_t>(start - 1));
  if (search.empty()) return region.empty() ? -1 : 1;
  int found = -1;
  for (size_t i = 0; i + search.size() <= region.size(); i += Width(region, i)) {
    if (SameAt(region, i, search, case_insensitive)) found = static_cast<int>(i + 1);
  }
  return found;
}

// The character starts of the text; a lead byte at the very end is a
// character of its own that is cut short.
std::vector<size_t> CharacterStarts(std::string_view text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); i += Width(text, i)) starts.push_back(i);
  return starts;
}

bool IsSpace(std::string_view text, size_t i) {
  return text[i] == ' ' || (i + 1 < text.size() && text[i] == '\xA1' && text[i + 1] == '\xA1');
}

std::string ReferenceTrimStart(std::string_view text) {
  for (size_t i : CharacterStarts(text)) {
    if (!IsSpace(text, i)) return std::string(text.substr(i));
  }
  return {};
}

std::string ReferenceTrimEnd(std::string_view text) {
  std::vector<size_t> starts = CharacterStarts(text);
  if (!starts.empty() && starts.back() + Width(text, starts.back()) > text.size()) {
    return std::string(text.substr(0, starts.back()));  // a lone lead byte goes, and nothing else
  }
  while (!starts.empty() && IsSpace(text, starts.back())) starts.pop_back();
  return std::string(text.substr(0, starts.empty() ? 0 : starts.back() + Width(text, starts.back())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t separator_length = static_cast<uint8_t>(input[0]) % 8;
  int start = static_cast<int>(static_cast<uint16_t>(static_cast<uint8_t>(input[1]) | static_cast<uint8_t>(input[2]) << 8) % 4099) - 2;
  input.remove_prefix(3);
  std::string_view separator = input.substr(0, separator_length);
  std::string_view line = input.substr(separator.size());

  const std::vector<std::string_view> pieces = ReferenceSplit(line, separator);
  FUZZ_CHECK(text::Split(line, separator) == pieces);
  std::vector<std::string_view> walked;
  text::PieceRange range(line, separator);
  for (std::string_view piece : range) walked.push_back(piece);
  FUZZ_CHECK(walked == pieces && range.Count() == pieces.size());
  FUZZ_CHECK(text::SplitLines(line) == ReferenceSplit(line, text::kLineEnd));

  for (bool case_insensitive : {false, true}) {
    int forward = case_insensitive ? text::FindCaseInsensitive(line, separator, start) : text::Find(line, separator, start);
    FUZZ_CHECK(forward == ReferenceFind(line, separator, start, case_insensitive));
    FUZZ_CHECK(text::FindLast(line, separator, start, case_insensitive) ==
          ReferenceFindLast(line, separator, start, case_insensitive));
    FUZZ_CHECK(text::FindLast(line, separator, text::kWholeText, case_insensitive) ==
          ReferenceFindLast(line, separator, text::kWholeText, case_insensitive));
  }

  FUZZ_CHECK(text::TrimStart(line) == ReferenceTrimStart(line));
  FUZZ_CHECK(text::TrimEnd(line) == ReferenceTrimEnd(line));
  FUZZ_CHECK(text::TrimBoth(line) == ReferenceTrimEnd(ReferenceTrimStart(line)));
  return 0;
}

// Where the lines of a multi-line box's text start, so that a view can find
// and show a few lines of a text of any size without laying out the rest.
//
// The text is a box's code page 936 bytes, whose line ends are all CR LF
// (see toolkit/line_ends.h); the index learns it as it arrives, piece by
// piece, and follows edits. Line n runs from Start(n) to End(n), its CR LF
// excluded; the last line has no line end, so a text ending in CR LF ends in
// an empty line, as an edit box shows it.
//
// A plain value: one thread at a time.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace toolkit {

class LineIndex {
 public:
  LineIndex() { Clear(); }

  void Clear();
  // Takes the bytes that follow the indexed text.
  void Append(std::string_view piece);
  // The indexed text's bytes [from, to) were replaced by `bytes`.
  void Replace(size_t from, size_t to, std::string_view bytes);
  // Forgets everything from `offset` on, which must be a line's start or lie
  // inside its line, so that what follows can be appended again.
  void Truncate(size_t offset);

  size_t Length() const { return length_; }
  size_t LineCount() const { return starts_.size(); }
  size_t Start(size_t line) const { return starts_[line]; }
  size_t End(size_t line) const { return line + 1 < starts_.size() ? starts_[line + 1] - 2 : length_; }
  // The line holding the byte at `offset` (the last line for the end).
  size_t LineOf(size_t offset) const;
  // At least the length in bytes of the longest line; edits that shorten
  // lines may leave it larger than that.
  size_t LongestLine() const { return longest_; }

 private:
  void NoteLength(size_t line) { longest_ = std::max(longest_, End(line) - Start(line)); }

  std::vector<size_t> starts_;
  size_t length_ = 0;
  size_t longest_ = 0;
};

}  // namespace toolkit

#include "toolkit/line_index.h"

#include <algorithm>
#include <cstring>

namespace toolkit {
namespace {

// Calls `found` with the offset just past every LF in `bytes`.
template <typename Found>
void ForEachLineStart(std::string_view bytes, Found found) {
  if (bytes.empty()) return;  // an empty view may have no data pointer, which memchr must not get
  const char* end = bytes.data() + bytes.size();
  for (const char* p = bytes.data(); (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))));) {
    ++p;
    found(size_t(p - bytes.data()));
  }
}

}  // namespace

void LineIndex::Clear() {
  starts_.assign(1, 0);
  length_ = 0;
  longest_ = 0;
}

void LineIndex::Append(std::string_view piece) {
  const size_t base = length_;
  length_ += piece.size();
  ForEachLineStart(piece, [&](size_t start) {
    starts_.push_back(base + start);
    NoteLength(starts_.size() - 2);  // the line this LF ends, now that its end is known
  });
  NoteLength(starts_.size() - 1);
}

void LineIndex::Replace(size_t from, size_t to, std::string_view bytes) {
  // Starts in (from, to] followed an LF that is gone; the ones after `to` move.
  auto first_gone = std::upper_bound(starts_.begin(), starts_.end(), from);
  auto first_kept = std::upper_bound(first_gone, starts_.end(), to);
  const size_t delta = bytes.size() - (to - from);  // wraps for shrinking, as unsigned sums do
  std::for_each(first_kept, starts_.end(), [delta](size_t& start) { start += delta; });
  std::vector<size_t> added;
  ForEachLineStart(bytes, [&](size_t start) { added.push_back(from + start); });
  auto at = starts_.erase(first_gone, first_kept);
  at = starts_.insert(at, added.begin(), added.end());
  length_ += delta;
  size_t first_line = size_t(at - starts_.begin()) - 1;
  for (size_t line = first_line; line <= first_line + added.size(); ++line) NoteLength(line);
}

void LineIndex::Truncate(size_t offset) {
  starts_.erase(std::upper_bound(starts_.begin(), starts_.end(), offset), starts_.end());
  length_ = offset;
}

size_t LineIndex::LineOf(size_t offset) const {
  return size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
}

}  // namespace toolkit

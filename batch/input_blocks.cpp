#include "batch/input_blocks.h"

#include <algorithm>
#include <cstring>

#include "text/byte_mask.h"
#include "text/text_encoding.h"
#include "toolkit/line_ends.h"
#include "platform/memory_pages.h"

namespace batch {
namespace {

// Whether the byte at `j` is the last of a line end after which the job
// ends a line in the box's text: an LF, or a CR that no LF follows (a CR
// at the end may yet be followed by one), whose line end (the CR of a
// CR LF) starts a character. The box writes every line end as CR LF and
// keeps the bytes in front, so this reads the same in a file's bytes and
// in the box's text.
bool EndsJobLine(std::string_view bytes, size_t j) {
  const char c = bytes[j];
  if (c == '\r') {
    if (j + 1 == bytes.size() || bytes[j + 1] == '\n') return false;
  } else if (c != '\n') {
    return false;
  }
  const size_t line_end = c == '\n' && j > 0 && bytes[j - 1] == '\r' ? j - 1 : j;
  return text::IsCharacterStart(bytes, line_end);
}

// Just after the last such line end within the first `limit` bytes, or 0.
size_t LastCut(std::string_view bytes, size_t limit) {
  for (size_t j = limit; j-- > 0;) {
    if (EndsJobLine(bytes, j)) return j + 1;
  }
  return 0;
}

// Just after the first such line end at or after `from`, or 0.
size_t FirstCut(std::string_view bytes, size_t from) {
  for (size_t j = from; j < bytes.size(); ++j) {
    if (EndsJobLine(bytes, j)) return j + 1;
  }
  return 0;
}

// Counts the line ends of a text that comes in pieces as the box would
// write them: every LF, and every CR that no LF follows.
class LineEndCounter {
 public:
  void Count(std::string_view piece) {
    count_ += uint64_t(text::ByteMask('\n').CountIn(piece));
    if (ends_with_cr_ && piece.front() != '\n') ++count_;
    for (size_t cr = piece.find('\r'); cr != std::string_view::npos; cr = piece.find('\r', cr + 1)) {
      if (cr + 1 < piece.size() && piece[cr + 1] != '\n') ++count_;
    }
    ends_with_cr_ = piece.back() == '\r';
    last_ = piece.back();
  }
  // The lines of the whole text, a last one without a line end included.
  uint64_t Lines() const { return count_ + ends_with_cr_ + (last_ != '\n' && last_ != '\r'); }

 private:
  uint64_t count_ = 0;
  bool ends_with_cr_ = false;
  char last_ = '\n';
};

bool StartsWithByteOrderMark(std::string_view bytes) {
  return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

}  // namespace

text::Text BoxTextOfFile(std::string bytes) {
  if (!StartsWithByteOrderMark(bytes) && toolkit::HasOnlyCrLfLineEndsAndNoZero(bytes) && !text::LooksLikeUtf8(bytes)) {
    return bytes;
  }
  return toolkit::WithCrLfLineEnds(text::DecodeTextFile(std::move(bytes)));
}

bool TakesAsBoxText(std::string_view bytes) {
  return !StartsWithByteOrderMark(bytes) && !std::memchr(bytes.data(), 0, bytes.size()) && !text::LooksLikeUtf8(bytes);
}

bool ReadsAsBoxText(const std::string& path, uint64_t* line_count, uint64_t* byte_count) {
  std::optional<platform::InputFile> file = platform::InputFile::OpenRegular(path);
  if (!file) return false;
  constexpr size_t kPiece = size_t(1) << 20;
  std::string buffer(kPiece + 4, '\0');  // a piece, behind the bytes of a sequence not judged yet
  size_t unjudged = 0;
  bool utf8_judged = false, first = true;
  LineEndCounter line_ends;
  uint64_t file_bytes = 0;
  for (size_t got; (got = file->Read(buffer.data() + unjudged, kPiece)) > 0;) {
    file_bytes += got;
    const std::string_view piece(buffer.data() + unjudged, got);
    if (first && StartsWithByteOrderMark(piece)) return false;
    first = false;
    if (std::memchr(piece.data(), 0, piece.size())) return false;
    if (line_count) line_ends.Count(piece);
    if (utf8_judged) continue;
    const std::string_view bytes(buffer.data(), unjudged + got);
    size_t judged = 0;
    if (std::optional<bool> utf8 = text::Utf8VerdictOfStart(bytes, &judged)) {
      if (*utf8) return false;
      utf8_judged = true;
      unjudged = 0;
    } else {
      unjudged = bytes.size() - judged;
      std::memmove(buffer.data(), buffer.data() + judged, unjudged);
    }
  }
  if (file->error()) return false;
  if (!utf8_judged && text::LooksLikeUtf8({buffer.data(), unjudged})) return false;
  if (line_count) *line_count = line_ends.Lines();
  if (byte_count) *byte_count = file_bytes;
  return true;
}

uint64_t LinesOfText(std::string_view text) {
  return uint64_t(text::ByteMask('\n').CountIn(text)) + (!text.empty() && text.back() != '\n');
}

std::optional<InputBlocks> InputBlocks::OpenFile(const std::string& path, size_t block_bytes) {
  std::optional<platform::InputFile> file = platform::InputFile::OpenRegular(path);
  if (!file) return std::nullopt;
  return InputBlocks(std::move(*file), block_bytes);
}

InputBlocks::InputBlocks(platform::InputFile file, size_t block_bytes)
    : file_(std::move(file)), block_bytes_(block_bytes) {}

InputBlocks::InputBlocks(text::Text text, size_t block_bytes) : block_bytes_(block_bytes), pending_(std::move(text)) {}

// Through a small buffer that stays in the cache rather than straight into
// pending_, which would have to be filled with zeros first to be long
// enough: every byte of a block is written once.
void InputBlocks::ReadMore(size_t bytes) {
  if (!scratch_) scratch_ = std::make_unique_for_overwrite<char[]>(kScratchBytes);
  pending_.reserve(pending_.size() + bytes);
  size_t got = 0;
  for (size_t piece = 0; got < bytes; got += piece) {
    piece = file_->Read(scratch_.get(), std::min(kScratchBytes, bytes - got));
    if (piece == 0) break;
    pending_.append(scratch_.get(), piece);
  }
  at_end_ = got < bytes;
  // Read through: the file may be where the output goes next (-o), which
  // Windows does not replace while it is open.
  if (at_end_) file_->Close();
}

std::optional<text::Text> InputBlocks::Next() {
  if (file_ && !at_end_ && pending_.size() < block_bytes_) ReadMore(block_bytes_);
  size_t cut = 0;
  for (;;) {
    const std::string_view rest(pending_.data() + given_, pending_.size() - given_);
    const bool whole = !file_ || at_end_;  // rest is all that is left
    if (whole && rest.size() <= block_bytes_) {
      cut = rest.size();
      break;
    }
    if (searched_ == 0) cut = LastCut(rest, std::min(rest.size(), block_bytes_));
    if (cut == 0) cut = FirstCut(rest, std::max(searched_, block_bytes_));
    if (cut != 0) break;
    if (whole) {
      cut = rest.size();
      break;
    }
    searched_ = rest.size() - 1;  // its last byte, a CR, may end a line once the next is known
    ReadMore(block_bytes_);
  }
  searched_ = 0;
  if (file_ && file_->error()) return std::nullopt;
  if (cut == 0) return std::nullopt;
  if (!file_) {
    text::Text block = pending_.substr(given_, cut);
    given_ += cut;
    released_ = size_t(platform::ReleasePages(pending_.data() + released_, pending_.data() + given_) - pending_.data());
    return block;
  }
  // The rest of the last line read waits in front of the next block.
  text::Text block = std::move(pending_);
  pending_.assign(block, cut);
  block.resize(cut);
  return block;
}

text::Text InputBlocks::Box(text::Text block) { return toolkit::WithCrLfLineEnds(std::move(block)); }

}  // namespace batch

#include "batch/input_blocks.h"

#include <algorithm>
#include <cerrno>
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
  std::optional<platform::MappedFile> file = platform::MappedFile::Open(path);
  if (!file) return false;
  uint64_t looked_at = 0;  // bytes searched for zeros and counted
  uint64_t unjudged = 0;   // where the UTF-8 judgement goes on: a sequence that a window cut
  bool utf8_judged = false;
  LineEndCounter line_ends;
  while (looked_at < file->size()) {
    const std::optional<platform::MappedFile::Window> window = file->Map(unjudged, kJudgedBytes);
    const std::string_view bytes = window ? window->bytes() : std::string_view();
    if (bytes.empty()) return false;
    const std::string_view fresh = bytes.substr(size_t(looked_at - unjudged));
    if (looked_at == 0 && StartsWithByteOrderMark(fresh)) return false;
    if (std::memchr(fresh.data(), 0, fresh.size())) return false;
    if (line_count) line_ends.Count(fresh);
    looked_at += fresh.size();
    unjudged = looked_at;
    if (utf8_judged) continue;
    if (looked_at == file->size()) {
      if (text::LooksLikeUtf8(bytes)) return false;
    } else if (size_t judged = 0; std::optional<bool> utf8 = text::Utf8VerdictOfStart(bytes, &judged)) {
      if (*utf8) return false;
      utf8_judged = true;
    } else {
      unjudged = looked_at - (bytes.size() - judged);
    }
  }
  if (line_count) *line_count = line_ends.Lines();
  if (byte_count) *byte_count = looked_at;
  return true;
}

uint64_t LinesOfText(std::string_view text) {
  return uint64_t(text::ByteMask('\n').CountIn(text)) + (!text.empty() && text.back() != '\n');
}

std::string ReadFailure(int error) {
  return error == InputBlocks::kCutShort ? "it was cut short while it was read" : std::strerror(error);
}

std::optional<InputBlocks> InputBlocks::OpenFile(const std::string& path, size_t block_bytes) {
  std::optional<platform::MappedFile> file = platform::MappedFile::Open(path);
  if (!file) return std::nullopt;
  return InputBlocks(std::move(*file), block_bytes);
}

InputBlocks::InputBlocks(platform::MappedFile file, size_t block_bytes)
    : file_(std::move(file)), block_bytes_(block_bytes) {}

InputBlocks::InputBlocks(text::Text text, size_t block_bytes) : block_bytes_(block_bytes), pending_(std::move(text)) {}

std::optional<InputBlock> InputBlocks::Next() { return file_ ? NextOfFile() : NextOfText(); }

// Where the next block ends in `rest`, the text from its start on (all of
// the text left when `whole`); 0 when `rest` is too short to tell, its first
// `searched` bytes known to hold no cut past block_bytes_.
size_t InputBlocks::BlockEnd(std::string_view rest, bool whole, size_t searched) const {
  if (whole && rest.size() <= block_bytes_) return rest.size();
  size_t cut = searched == 0 ? LastCut(rest, std::min(rest.size(), block_bytes_)) : 0;
  if (cut == 0) cut = FirstCut(rest, std::max(searched, block_bytes_));
  return cut == 0 && whole ? rest.size() : cut;
}

// A window of a block's size, twice as large as often as a line needs.
std::optional<InputBlock> InputBlocks::NextOfFile() {
  const uint64_t left = file_->size() - offset_;
  if (left == 0 || error_ != 0) return std::nullopt;
  for (size_t size = block_bytes_, searched = 0;; size = size <= SIZE_MAX / 2 ? size * 2 : SIZE_MAX) {
    std::optional<platform::MappedFile::Window> window = file_->Map(offset_, size);
    if (!window) {
      error_ = file_->error();
      return std::nullopt;
    }
    const std::string_view rest = window->bytes();
    if (const size_t cut = BlockEnd(rest, rest.size() == left, searched); cut != 0) {
      offset_ += cut;
      auto kept = std::make_shared<const platform::MappedFile::Window>(std::move(*window));
      return InputBlock{rest.substr(0, cut), kept};
    }
    searched = rest.size() - 1;  // its last byte, a CR, may end a line once the next is known
  }
}

std::optional<InputBlock> InputBlocks::NextOfText() {
  const std::string_view rest(pending_.data() + given_, pending_.size() - given_);
  const size_t cut = BlockEnd(rest, /*whole=*/true, 0);
  if (cut == 0) return std::nullopt;
  InputBlock block = toolkit::SharedText::Own(pending_.substr(given_, cut));
  given_ += cut;
  released_ = size_t(platform::ReleasePages(pending_.data() + released_, pending_.data() + given_) - pending_.data());
  return block;
}

bool InputBlocks::Damaged() {
  if (error_ == 0 && file_) error_ = file_->Shortened() ? kCutShort : file_->Faulted() ? EIO : 0;
  return error_ != 0;
}

void InputBlocks::Finish() {
  if (!file_) return;
  Damaged();
  file_->Close();
}

InputBlock InputBlocks::Box(InputBlock block) {
  if (toolkit::HasOnlyCrLfLineEnds(block.bytes)) return block;
  return toolkit::SharedText::Own(toolkit::WithCrLfLineEnds(text::Text(block.bytes)));
}

}  // namespace batch

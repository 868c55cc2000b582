#include "batch/streamed_box.h"

#include <algorithm>

#include "text/byte_mask.h"
#include "toolkit/line_ends.h"
#include "batch/kept_text.h"
#include "platform/code_page.h"

namespace batch {
namespace {

// A box holds code page 936 text, which has no U+FFFD: each one in the UTF-8
// stands for bytes that are no character.
text::Text Utf8OfBox(std::string_view part, uint64_t& replaced) {
  text::Text utf8 = platform::Cp936ToUtf8ByTable(part);
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  for (size_t at = utf8.find(kReplacement); at != text::Text::npos; at = utf8.find(kReplacement, at + 3)) ++replaced;
  return utf8;
}

}  // namespace

StreamedBox::StreamedBox(platform::OutputFile& file, OutputForm form, size_t buffer_bytes)
    : file_(&file), form_(form), buffer_bytes_(buffer_bytes) {
  Reserve();
}

StreamedBox::StreamedBox(OutputForm form, size_t buffer_bytes)
    : file_(nullptr), form_(form), buffer_bytes_(buffer_bytes) {
  Reserve();
}

// Room for what gathers until it is written, and a line more.
void StreamedBox::Reserve() {
  appended_.reserve(buffer_bytes_ + buffer_bytes_ / 4);
  buffer_.reserve(buffer_bytes_ + buffer_bytes_ / 4);
}

// A piece is kept as it comes; its line ends are made the box's when the
// pieces kept are written out, in one pass over all of them (most hold CR
// LF only), rather than in a look at every piece.
void StreamedBox::Append(std::string_view piece) {
  appended_.append(piece);
  if (appended_.size() >= buffer_bytes_) PassOn();
}

void StreamedBox::Replace(std::string_view text) {
  appended_.clear();
  if (!relay_) {  // the thread of its own has the rest
    buffer_.clear();
    searched_ = 0;
    ends_with_lone_cr_ = false;
  }
  Append(text);
}

void StreamedBox::WriteOnOwnThread() {
  relay_ = std::make_unique<ChunkRelay>([this](text::Text& appended) { WriteAppended(appended); });
}

void StreamedBox::Finish() {
  PassOn();
  if (relay_) relay_->Close();
  Write(buffer_.size());
}

void StreamedBox::PassOn() {
  if (relay_) {
    relay_->Push(appended_);
  } else {
    WriteAppended(appended_);
  }
}

void StreamedBox::WriteAppended(text::Text& appended) {
  BoxLineEnds(appended);
  Write(CutPoint());
}

// As toolkit::AppendLines would have written the pieces one by one: they
// are joined exactly as appended, and a CR at the end of one still takes
// the LF at the start of the next.
void StreamedBox::BoxLineEnds(text::Text& appended) {
  if (buffer_.empty() && !ends_with_lone_cr_ && toolkit::HasOnlyCrLfLineEnds(appended)) {
    buffer_.swap(appended);
  } else {
    toolkit::AppendLines(buffer_, appended, ends_with_lone_cr_);
  }
  appended.clear();
}

// Where the buffer may be cut so that converting its two parts one after the
// other gives the same bytes as converting them together. The code page 936
// converter is at a character start after every byte below 0x40, as no
// second byte lies below 0x40 (a lead byte in front of one is undecodable on
// its own); LF is such a byte, so the cut usually falls at the very end. A
// CR is passed over so that no CR LF is cut. 0 when the buffer holds no such
// byte yet: it then waits for more, and only the bytes that come are looked
// at next time, so a long line without such a byte costs one pass.
size_t StreamedBox::CutPoint() {
  if (!form_.utf8 && !form_.lf) return buffer_.size();
  for (size_t i = buffer_.size(); i > searched_; --i) {
    unsigned char c = static_cast<unsigned char>(buffer_[i - 1]);
    if (c < 0x40 && c != '\r') return i;
  }
  searched_ = buffer_.size();
  return 0;
}

void StreamedBox::Write(size_t end) {
  if (end == 0) return;
  std::string_view part(buffer_.data(), end);
  if (listener_) lines_written_ += uint64_t(text::ByteMask('\n').CountIn(part));
  if (!form_.utf8 && !form_.lf && !file_ && held_.empty() && end == buffer_.size()) {
    held_.swap(buffer_);  // the first bytes held are the buffer itself, not a copy (buffer_ is left empty)
  } else if (!form_.utf8 && !form_.lf) {
    Put(part);
  } else {
    text::Text converted = !form_.utf8  ? text::Text(part)
                           : form_.kept ? Utf8OfKeptText(part)
                                        : Utf8OfBox(part, replaced_);
    // Every CR of a box is the first half of a CR LF.
    if (form_.lf) converted.erase(std::remove(converted.begin(), converted.end(), '\r'), converted.end());
    Put(converted);
  }
  buffer_.erase(0, end);
  searched_ = 0;
  if (listener_) listener_(lines_written_);
}

void StreamedBox::Put(std::string_view bytes) {
  if (file_) {
    file_->Write(bytes);
  } else {
    held_.append(bytes);
  }
}

}  // namespace batch

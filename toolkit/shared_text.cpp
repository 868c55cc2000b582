#include "toolkit/shared_text.h"

namespace toolkit {

SharedText::Block SharedText::Own(text::Text text) {
  auto kept = std::make_shared<const std::string>(std::move(text));
  return Block{*kept, kept};
}

SharedText::SharedText(text::Text whole) {
  if (!whole.empty()) blocks_.push_back(Own(std::move(whole)));
}

size_t SharedText::size() const {
  size_t size = 0;
  for (const Block& block : blocks_) size += block.bytes.size();
  return size;
}

text::Text SharedText::ToText() const {
  text::Text text;
  text.reserve(size());
  for (const Block& block : blocks_) text.append(block.bytes);
  return text;
}

SharedLines::Iterator::Iterator(std::span<const SharedText::Block> blocks, bool done)
    : blocks_(blocks), done_(done || blocks.empty()) {
  if (!done_) ++*this;
}

// The next line starts at `at_` in block `block_`, a character start. Inside
// a block a line is a view of it; a line that reaches past its block's end
// gathers its parts in joined_, and the block after decides how it goes on:
// an LF there completes a CR that ended the parts at a character start, and
// a lead byte left alone at the parts' end makes the block's first byte a
// second byte, where no line end can start.
SharedLines::Iterator& SharedLines::Iterator::operator++() {
  joined_.clear();
  bool joining = false;
  for (; block_ < blocks_.size(); ++block_, at_ = 0) {
    const std::string_view block = BlockAt(block_);
    size_t from = at_;
    if (joining) {
      if (joined_.back() == '\r' && block[0] == '\n' && text::IsCharacterStart(joined_, joined_.size() - 1)) {
        joined_.pop_back();
        return Found(joined_, 1);
      }
      from = text::IsCharacterStart(joined_, joined_.size()) ? 0 : 1;
    }
    const size_t line_end = text::FindLineEnd(block, from);
    if (line_end != std::string_view::npos) {
      const std::string_view line = block.substr(at_, line_end - at_);
      return Found(joining ? std::string_view(joined_.append(line)) : line, line_end + 2);
    }
    joined_.append(block.substr(at_));
    joining = true;
  }
  // The text's end: what was gathered is its last line.
  done_ = !joining;
  line_ = joined_;
  return *this;
}

SharedLines::Iterator& SharedLines::Iterator::Found(std::string_view line, size_t next) {
  line_ = line;
  at_ = next;
  if (at_ == BlockAt(block_).size()) {
    ++block_;
    at_ = 0;
  }
  return *this;
}

}  // namespace toolkit

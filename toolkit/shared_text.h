// A control's text as it stood at one moment, shared with the control
// instead of copied.
//
// A job reads an input box of hundreds of megabytes once and then walks its
// lines; a copy of it would cost as much time as the walk itself, and as much
// memory again as the box. A SharedText holds the blocks of the control's own
// storage (BlockText) instead: taking it costs a list of pointers. Its blocks
// never change: the control copies a block before it changes one that a
// SharedText still holds. A block may also be bytes that something else
// keeps (the batch program's input: a file's pages, mapped), kept as long as
// the block is held.
//
// LinesOf gives the lines of the whole text exactly as text::LinesOf gives
// them for the blocks joined: split on CR LF at character starts, wherever
// the blocks happen to be cut (also inside a character or a CR LF).
//
// Threads: a SharedText is a value; it and its copies may be used on any
// thread. A line range and its iterators belong to one thread. A line given
// by an iterator stays valid until that iterator moves on (a line that spans
// blocks is put together in the iterator).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace toolkit {

class SharedText {
 public:
  struct Block {
    std::string_view bytes;
    std::shared_ptr<const void> keeper;  // what holds the bytes
  };
  // A block that holds `text` itself.
  static Block Own(text::Text text);

  SharedText() = default;
  // The text as one block of its own.
  explicit SharedText(text::Text whole);
  // Blocks none of which is empty.
  explicit SharedText(std::vector<Block> blocks) : blocks_(std::move(blocks)) {}

  std::span<const Block> Blocks() const { return blocks_; }
  size_t size() const;
  // The blocks joined: a copy.
  text::Text ToText() const;

 private:
  std::vector<Block> blocks_;
};

// The lines of a SharedText (see above); the text must outlive the range.
class SharedLines {
 public:
  class Iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    std::string_view operator*() const { return line_; }
    Iterator& operator++();
    // Only the end is ever compared with.
    bool operator==(const Iterator& other) const { return done_ == other.done_; }

   private:
    friend class SharedLines;
    Iterator(std::span<const SharedText::Block> blocks, bool done);
    std::string_view BlockAt(size_t i) const { return blocks_[i].bytes; }
    // Gives `line`; the next one starts at `next` in the current block.
    Iterator& Found(std::string_view line, size_t next);

    std::span<const SharedText::Block> blocks_;
    size_t block_ = 0;  // the block the next line starts in
    size_t at_ = 0;     // where in it
    std::string joined_;  // a line that spans blocks
    std::string_view line_;
    bool done_;
  };

  explicit SharedLines(const SharedText& text) : text_(text) {}
  Iterator begin() const { return Iterator(text_.Blocks(), false); }
  Iterator end() const { return Iterator({}, true); }

 private:
  const SharedText& text_;
};

inline SharedLines LinesOf(const SharedText& text) { return SharedLines(text); }

}  // namespace toolkit

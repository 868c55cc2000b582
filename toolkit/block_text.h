// A control's text stored in blocks of about a megabyte.
//
// A box may hold hundreds of megabytes, and a user types anywhere in it: in
// one contiguous string a key typed at the start moves every byte after it.
// Here an edit moves the bytes of one block at most, and the list of blocks
// (a few hundred for the largest texts); appending fills the last block and
// starts a new one, so a growing text is never copied whole either. Reading
// the whole text joins the blocks, which costs what copying one string
// costs.
//
// The blocks are storage only: a block may end anywhere, also inside a
// double-byte character or between the CR and LF of a line end.
//
// Share gives the text as it is now without copying it (SharedText): the
// blocks are lent out, and a block once lent is copied before it is changed
// here, which costs a block at most for each block changed. (Whether the
// borrower still holds it is not asked: that would take an ordering of its
// release against the change that a flag does not need.)
//
// A plain value: one thread at a time (the control model locks it). What
// Share gives may be used on any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "toolkit/line_ends.h"
#include "toolkit/shared_text.h"

namespace toolkit {

class BlockText {
 public:
  // Blocks are cut at about this size; one grows to twice this before it is
  // split. Small enough that moving a block's bytes is never felt.
  static constexpr size_t kBlockBytes = size_t(1) << 20;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void Clear();

  // Appends `piece` as it is, or, with `lines`, through AppendLines (line
  // ends made CR LF, `ends_with_lone_cr` carried as AppendLines carries it).
  void Append(std::string_view piece);
  void AppendLines(std::string_view piece, bool& ends_with_lone_cr) {
    // A job appends a few short pieces for every line: they go straight into
    // the last block while it has room.
    if (!blocks_.empty() && blocks_.back()->size() < kBlockBytes && piece.size() <= kBlockBytes) {
      std::string& block = Mutable(blocks_.size() - 1);
      const size_t before = block.size();
      toolkit::AppendLines(block, piece, ends_with_lone_cr);
      ends_.back() = size_ += block.size() - before;
      return;
    }
    AppendLinesToNewBlocks(piece, ends_with_lone_cr);
  }
  // The bytes [from, to) replaced by `bytes`, or by `pieces` one after the
  // other; from <= to <= size().
  void Replace(size_t from, size_t to, std::string_view bytes);
  void Replace(size_t from, size_t to, std::span<const std::string_view> pieces);

  // The whole text, or its bytes [from, to) (cut to the size), as one string.
  text::Text ToText() const { return Copy(0, size_); }
  text::Text Copy(size_t from, size_t to) const;
  // The bytes from `from` on, up to `max_bytes` of them, that lie in one
  // block: valid until the next change.
  std::string_view View(size_t from, size_t max_bytes) const;
  SharedText Share();

 private:
  // The block holding the byte at `offset` (< size()).
  size_t BlockOf(size_t offset) const;
  size_t StartOf(size_t block) const { return block == 0 ? 0 : ends_[block - 1]; }
  // Makes `offset` a block's start and gives that block (blocks_.size() at
  // the end).
  size_t SplitAt(size_t offset);
  std::string& LastBlockWithRoom();
  void AppendLinesToNewBlocks(std::string_view piece, bool& ends_with_lone_cr);
  void ReplaceBlocks(size_t from, size_t to, std::span<const std::string_view> pieces);
  void Recount();
  // Block i, to be changed: copied first when it has been lent out.
  std::string& Mutable(size_t i) { return blocks_[i].lent ? Unshare(i) : *blocks_[i]; }
  std::string& Unshare(size_t i);

  struct Block {
    Block(std::shared_ptr<std::string> bytes) : bytes(std::move(bytes)) {}
    std::string& operator*() const { return *bytes; }
    std::string* operator->() const { return bytes.get(); }

    std::shared_ptr<std::string> bytes;
    bool lent = false;  // by Share
  };
  std::vector<Block> blocks_;  // never an empty one
  std::vector<size_t> ends_;         // offset just past each block
  size_t size_ = 0;
};

}  // namespace toolkit

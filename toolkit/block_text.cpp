#include "toolkit/block_text.h"

#include <algorithm>

#include "toolkit/line_ends.h"

namespace toolkit {

void BlockText::Clear() {
  blocks_.clear();
  ends_.clear();
  size_ = 0;
}

namespace {

// Reserved with room for the pieces that overshoot a block, so that filling
// it never copies it.
std::shared_ptr<std::string> NewBlock(std::string_view bytes = {}) {
  auto block = std::make_shared<std::string>();
  block->reserve(std::max(bytes.size(), BlockText::kBlockBytes + BlockText::kBlockBytes / 8));
  block->append(bytes);
  return block;
}

}  // namespace

SharedText BlockText::Share() {
  std::vector<SharedText::Block> shared;
  shared.reserve(blocks_.size());
  for (Block& block : blocks_) {
    block.lent = true;
    shared.push_back({*block.bytes, block.bytes});
  }
  return SharedText(std::move(shared));
}

std::string& BlockText::Unshare(size_t i) {
  blocks_[i] = NewBlock(*blocks_[i]);
  return *blocks_[i];
}

// The last block, or a new one when it is full.
std::string& BlockText::LastBlockWithRoom() {
  if (blocks_.empty() || blocks_.back()->size() >= kBlockBytes) {
    blocks_.push_back(NewBlock());
    ends_.push_back(size_);
  }
  return Mutable(blocks_.size() - 1);
}

void BlockText::Append(std::string_view piece) {
  while (!piece.empty()) {
    std::string& block = LastBlockWithRoom();
    const std::string_view part = piece.substr(0, kBlockBytes - block.size());
    block.append(part);
    piece.remove_prefix(part.size());
    size_ += part.size();
    ends_.back() = size_;
  }
}

// A large piece goes in parts of a block each; a CR LF cut between two parts
// is whole again, as AppendLines carries the lone CR across.
void BlockText::AppendLinesToNewBlocks(std::string_view piece, bool& ends_with_lone_cr) {
  do {
    std::string& block = LastBlockWithRoom();
    const std::string_view part = piece.substr(0, kBlockBytes);
    const size_t before = block.size();
    toolkit::AppendLines(block, part, ends_with_lone_cr);
    piece.remove_prefix(part.size());
    size_ += block.size() - before;
    ends_.back() = size_;
    if (block.empty()) {  // an LF that completed the last append's CR LF
      blocks_.pop_back();
      ends_.pop_back();
    }
  } while (!piece.empty());
}

size_t BlockText::BlockOf(size_t offset) const {
  return size_t(std::upper_bound(ends_.begin(), ends_.end(), offset) - ends_.begin());
}

size_t BlockText::SplitAt(size_t offset) {
  if (offset >= size_) return blocks_.size();
  const size_t block = BlockOf(offset), start = StartOf(block);
  if (offset == start) return block;
  auto tail = std::make_shared<std::string>(blocks_[block]->substr(offset - start));
  Mutable(block).resize(offset - start);
  blocks_.insert(blocks_.begin() + ptrdiff_t(block) + 1, std::move(tail));
  ends_.insert(ends_.begin() + ptrdiff_t(block), offset);
  return block + 1;
}

void BlockText::Recount() {
  std::erase_if(blocks_, [](const Block& block) { return block->empty(); });
  ends_.resize(blocks_.size());
  size_t end = 0;
  for (size_t i = 0; i < blocks_.size(); ++i) ends_[i] = end += blocks_[i]->size();
  size_ = end;
}

void BlockText::Replace(size_t from, size_t to, std::string_view bytes) {
  // Typing: the bytes change inside one block, which is split in two once
  // it has grown to twice the size of a block.
  const size_t block = from < size_ ? BlockOf(from) : blocks_.size() - 1;
  if (!blocks_.empty() && bytes.size() <= kBlockBytes && to <= ends_[block] && from >= StartOf(block)) {
    std::string& text = Mutable(block);
    text.replace(from - StartOf(block), to - from, bytes);
    if (text.size() >= 2 * kBlockBytes) {
      auto second_half = std::make_shared<std::string>(text.substr(text.size() / 2));
      text.resize(text.size() / 2);
      blocks_.insert(blocks_.begin() + ptrdiff_t(block) + 1, std::move(second_half));
    }
    return Recount();
  }
  ReplaceBlocks(from, to, std::span(&bytes, 1));
}

void BlockText::Replace(size_t from, size_t to, std::span<const std::string_view> pieces) {
  if (pieces.size() == 1) return Replace(from, to, pieces[0]);
  ReplaceBlocks(from, to, pieces);
}

// The blocks of [from, to) give way to blocks of the pieces.
void BlockText::ReplaceBlocks(size_t from, size_t to, std::span<const std::string_view> pieces) {
  const size_t first = SplitAt(from);
  const size_t last = SplitAt(to);
  std::vector<Block> added;
  for (std::string_view piece : pieces) {
    for (size_t at = 0; at < piece.size(); at += kBlockBytes) {
      added.push_back(std::make_shared<std::string>(piece.substr(at, kBlockBytes)));
    }
  }
  blocks_.erase(blocks_.begin() + ptrdiff_t(first), blocks_.begin() + ptrdiff_t(last));
  blocks_.insert(blocks_.begin() + ptrdiff_t(first), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
  Recount();
}

text::Text BlockText::Copy(size_t from, size_t to) const {
  to = std::min(to, size_);
  text::Text out;
  if (from >= to) return out;
  out.reserve(to - from);
  for (size_t block = BlockOf(from); block < blocks_.size() && StartOf(block) < to; ++block) {
    const size_t start = StartOf(block);
    const size_t begin = std::max(from, start) - start, end = std::min(to, ends_[block]) - start;
    out.append(*blocks_[block], begin, end - begin);
  }
  return out;
}

std::string_view BlockText::View(size_t from, size_t max_bytes) const {
  if (from >= size_) return {};
  const size_t block = BlockOf(from);
  return std::string_view(*blocks_[block]).substr(from - StartOf(block), max_bytes);
}

}  // namespace toolkit

// The input text of a job that treats every line on its own, given in
// blocks of about a fixed size that each end where the job ends a line, so
// that running the job on every block in turn writes what one run on the
// whole text writes.
//
// Blocks are the text an input box would hold (code page 936, every line end
// CR LF), cut just after a CR LF whose CR starts a character, or at the end
// of the text; a line longer than a block makes a longer block. Their
// concatenation is the whole text byte for byte.
//
// A file is read block by block, and never held whole, when its bytes are
// the box's text already apart from line ends (ReadsAsBoxText); any other
// input is decoded whole as a dropped file is and given as blocks of that
// text.
//
// A file's blocks are its bytes where they lie, mapped, not copies: a block
// keeps its pages mapped as long as it is held.
//
// Contract: Next, Damaged and Finish from one thread at a time (the caller
// serialises them); Box on any thread, so that line ends are written on a
// worker, and a block may be read and let go on any. ReadsAsBoxText reads
// the file through a handle of its own and may run on another thread while
// blocks are taken.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "text/text.h"
#include "toolkit/shared_text.h"
#include "platform/mapped_file.h"

namespace batch {

// The lines of a box's text by its LFs, a last line without one included:
// the lines a job writes for it, close enough for showing progress.
uint64_t LinesOfText(std::string_view text);

// ReadsAsBoxText looks at a file this many bytes at a time.
inline constexpr size_t kJudgedBytes = size_t(8) << 20;

// Whether a file's bytes are the box's text but for line ends: what
// DetectTextEncoding takes for code page 936 (no byte-order mark, not taken
// for UTF-8), without a zero byte, which would end the text. Reads the whole
// file; false too when it cannot be read. Counts the box's lines into
// `line_count` and the file's bytes into `byte_count` when given.
bool ReadsAsBoxText(const std::string& path, uint64_t* line_count, uint64_t* byte_count = nullptr);

// ReadsAsBoxText for a file's bytes held already.
bool TakesAsBoxText(std::string_view bytes);

// The text an input box holds once a file of `bytes` is dropped on it
// (DecodeTextFile, then the box's line ends): `bytes` themselves, without a
// copy, when ReadsAsBoxText would take them and their line ends are CR LF
// already, found in one pass over them rather than one for each judgement.
text::Text BoxTextOfFile(std::string bytes);

// Why reading failed, for a message: the system's words for an error number,
// or those for InputBlocks::kCutShort.
std::string ReadFailure(int error);

// A block of input: its bytes, and what keeps them (the file's pages,
// mapped, or a text of its own) for as long as the block is held.
using InputBlock = toolkit::SharedText::Block;

class InputBlocks {
 public:
  // Blocks of a regular file, to be taken only once ReadsAsBoxText said yes
  // (or for output that will not be used); nothing when it cannot be opened.
  static std::optional<InputBlocks> OpenFile(const std::string& path, size_t block_bytes);
  // Blocks of a text that is the box's text already.
  InputBlocks(text::Text text, size_t block_bytes);

  InputBlocks(InputBlocks&&) = default;

  // The next block, nothing after the last; its text through Box. Nothing
  // also when the file could not be read further: error() then tells.
  std::optional<InputBlock> Next();
  // The block as the box holds it, every line end CR LF: the block itself
  // where they are already.
  static InputBlock Box(InputBlock block);
  // Whether the blocks' bytes may not all be the file's: it is shorter now
  // than when it was opened, or a page of it could not be read, and what it
  // lost read as zeros (platform::MappedFile). A block's bytes were the
  // file's if this was false after they were used. error() tells why from
  // then on: kCutShort, or EIO.
  bool Damaged();
  // Once every block given has been used: Damaged, and the file is let go
  // (Windows replaces no file that is open).
  void Finish();
  // The system's error number, or kCutShort; 0 while all is well.
  int error() const { return error_; }
  static constexpr int kCutShort = -1;

 private:
  InputBlocks(platform::MappedFile file, size_t block_bytes);
  std::optional<InputBlock> NextOfFile();
  std::optional<InputBlock> NextOfText();
  size_t BlockEnd(std::string_view rest, bool whole, size_t searched) const;

  std::optional<platform::MappedFile> file_;  // none: the whole text is in pending_
  const size_t block_bytes_;
  uint64_t offset_ = 0;  // in the file, of the next block
  int error_ = 0;
  text::Text pending_;   // the text, given from given_ on
  size_t given_ = 0;
  size_t released_ = 0;  // pages of pending_ given back, as they will not be read again
};

}  // namespace batch

// The output box of a batch job, streamed to a file instead of kept.
//
// A StreamedBox stores what is appended to it exactly as the window's
// multi-line box would (every line end as CR LF, also across appends), but
// only until about `buffer_bytes` have gathered; then it converts them to
// the output form and writes them, so the output never accumulates in
// memory. The bytes written are, in the default form, byte for byte the
// text the window's box would hold at the end of the job; with `utf8` they
// are that text converted from code page 936 to UTF-8 (from kept form, with
// `kept`: kept_text.h), and with `lf` every CR LF is written as LF. Bytes
// that are no character of the code page become U+FFFD in UTF-8: Replaced()
// counts them.
//
// A StreamedBox made without a file holds what it would write, for a job
// whose output must wait for another's (TakeHeld).
//
// A box with a file may write on a thread of its own (WriteOnOwnThread):
// the pieces then go on to that thread a buffer at a time, where their line
// ends are made the box's, converted and written while the job goes on.
//
// Contract: one thread at a time; with a thread of its own, the write
// listener is called on that thread. The file must outlive the StreamedBox;
// write failures are the file's to report (OutputFile::Close). Replace drops
// only what has not been written yet, and nothing that was handed to the
// thread of its own: the jobs replace their output box before their first
// append, and after it only when they fail (out of memory), when the caller
// discards the output anyway.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "text/text.h"
#include "batch/chunk_relay.h"
#include "platform/files.h"

namespace batch {

struct OutputForm {
  bool utf8 = false;  // UTF-8 instead of code page 936
  bool lf = false;    // LF line ends instead of CR LF
  bool kept = false;  // the text is in kept form (with utf8 only)
};

class StreamedBox {
 public:
  // Called after every write with the number of lines written so far;
  // set it before the first append.
  using WriteListener = std::function<void(uint64_t lines_written)>;

  StreamedBox(platform::OutputFile& file, OutputForm form, size_t buffer_bytes = size_t(1) << 20);
  explicit StreamedBox(OutputForm form, size_t buffer_bytes = size_t(1) << 20);

  void Append(std::string_view piece);
  void Replace(std::string_view text);
  // With a file: writes on a thread of its own from now on. Call before the
  // first append.
  void WriteOnOwnThread();
  // Writes what is still buffered. Call once, when the job has ended.
  void Finish();
  // Without a file: the bytes it would have written; call after Finish.
  text::Text TakeHeld() { return std::move(held_); }

  void SetWriteListener(WriteListener listener) { listener_ = std::move(listener); }
  // How many bytes became U+FFFD in the UTF-8 written so far; after Finish,
  // in all of it.
  uint64_t Replaced() const { return replaced_; }

 private:
  void Reserve();
  void PassOn();
  void WriteAppended(text::Text& appended);
  void BoxLineEnds(text::Text& appended);
  size_t CutPoint();
  void Write(size_t end);
  void Put(std::string_view bytes);

  platform::OutputFile* const file_;  // none: into held_
  text::Text held_;
  const OutputForm form_;
  const size_t buffer_bytes_;
  text::Text appended_;  // as appended, line ends not yet the box's
  text::Text buffer_;    // with the box's line ends, not yet written
  bool ends_with_lone_cr_ = false;
  size_t searched_ = 0;  // the buffer's first bytes that hold no place to cut
  uint64_t lines_written_ = 0;
  uint64_t replaced_ = 0;
  WriteListener listener_;
  std::unique_ptr<ChunkRelay> relay_;  // the thread it writes on, when it has one
};

}  // namespace batch

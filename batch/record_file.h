// A temporary file of records (pieces of text of any bytes and any length),
// written one after another and then read back in the same order, through
// a buffer of its own: the lines and keys a large merge passes from one
// pass to the next.
//
// Contract: one thread at a time. Put until Finish, then Next (again from
// the first record after each Rewind). A failure of the file is kept
// (error(), the system's error number) and makes the later calls do
// nothing: Put and Finish then write nothing, Next gives nothing, as at the
// end. Records are stored as their length (7 bits a byte) and their bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"
#include "platform/temporary_file.h"

namespace batch {

class RecordFile {
 public:
  // Nothing, and the error number in `error`, when the file cannot be made.
  static std::optional<RecordFile> Create(const std::string& folder, size_t buffer_bytes, int* error);

  void Put(std::string_view record);
  // Writes what is buffered and goes to the first record.
  bool Finish();
  // The next record, valid until the next call; nothing after the last.
  std::optional<std::string_view> Next();
  bool Rewind();

  uint64_t records() const { return records_; }
  // The bytes of the records, without their lengths.
  uint64_t bytes() const { return bytes_; }
  int error() const { return file_.error(); }

 private:
  RecordFile(platform::TemporaryFile file, size_t buffer_bytes);
  void Flush();
  bool Fill(size_t wanted);

  platform::TemporaryFile file_;
  const size_t buffer_bytes_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0, read_ = 0;  // bytes in the buffer; of them, the ones given out
  bool at_end_ = false;
  text::Text long_record_;  // a record larger than the buffer, when reading
  uint64_t records_ = 0, bytes_ = 0;
};

}  // namespace batch

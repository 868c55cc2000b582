/*
 * Records are written to a temporary file through one buffer, each as its length in 7-bit groups
 * followed by its bytes, and are read back in the same order through that same buffer. Put fills
 * the buffer and Flush writes it out. Finish flushes and then rewinds, and Rewind resets the
 * counts so that Next starts at the first record. When writing, used_ counts the bytes buffered;
 * when reading, the unread bytes run from read_ to used_.
 */
#include "batch/record_file.h"

#include <algorithm>
#include <cstring>

namespace batch {
namespace {

constexpr size_t kLongestLength = 10;  // bytes of a 64-bit length, 7 bits each

// Low groups come first, and each byte but the last has 0x80 set. For example, 300 is written as
// 0xAC 0x02.
size_t PutLength(char* to, uint64_t length) {
  size_t at = 0;
  for (; length >= 0x80; length >>= 7) to[at++] = char(0x80 | (length & 0x7f));
  to[at++] = char(length);
  return at;
}

}  // namespace

std::optional<RecordFile> RecordFile::Create(const std::string& folder, size_t buffer_bytes, int* error) {
  std::optional<platform::TemporaryFile> file = platform::TemporaryFile::Create(folder, error);
  if (!file) return std::nullopt;
  // A buffer of at least twenty bytes always leaves room for a whole length after a flush, and for
  // Next's Fill of ten bytes.
  return RecordFile(std::move(*file), std::max(buffer_bytes, 2 * kLongestLength));
}

RecordFile::RecordFile(platform::TemporaryFile file, size_t buffer_bytes)
    : file_(std::move(file)), buffer_bytes_(buffer_bytes),
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_bytes)) {}

void RecordFile::Put(std::string_view record) {
  ++records_;
  bytes_ += record.size();
  // Flushing here keeps a length's bytes together, so a length is never split across writes.
  if (buffer_bytes_ - used_ < kLongestLength) Flush();
  used_ += PutLength(buffer_.get() + used_, record.size());
  while (!record.empty()) {
    if (used_ == buffer_bytes_) Flush();
    const size_t piece = std::min(record.size(), buffer_bytes_ - used_);
    std::memcpy(buffer_.get() + used_, record.data(), piece);
    used_ += piece;
    record.remove_prefix(piece);
  }
}

void RecordFile::Flush() {
  file_.Write(buffer_.get(), used_);
  used_ = 0;
}

bool RecordFile::Finish() {
  Flush();
  return Rewind();
}

bool RecordFile::Rewind() {
  used_ = read_ = 0;
  at_end_ = false;
  return file_.Rewind();
}

// At least `wanted` unread bytes in the buffer, unless the file ends first.
bool RecordFile::Fill(size_t wanted) {
  if (used_ - read_ >= wanted) return true;
  std::memmove(buffer_.get(), buffer_.get() + read_, used_ - read_);
  used_ -= read_;
  read_ = 0;
  while (!at_end_ && used_ < wanted) {
    const size_t got = file_.Read(buffer_.get() + used_, buffer_bytes_ - used_);
    // A short read marks the end of the file, so no further reads are tried.
    at_end_ = got < buffer_bytes_ - used_;
    used_ += got;
  }
  return used_ >= wanted;
}

std::optional<std::string_view> RecordFile::Next() {
  // Near the end of the file, fewer than ten bytes may remain, yet they can still hold a short
  // last record.
  if (!Fill(kLongestLength) && used_ == read_) return std::nullopt;
  uint64_t length = 0;
  for (int shift = 0;; shift += 7) {
    if (read_ == used_ || shift > 63) return std::nullopt;  // a file cut short
    const auto byte = static_cast<unsigned char>(buffer_[read_++]);
    length |= uint64_t(byte & 0x7f) << shift;
    if (byte < 0x80) break;
  }
  // A record that fits is returned in place in the buffer, which the next Fill moves.
  if (length <= buffer_bytes_) {
    if (!Fill(size_t(length))) return std::nullopt;
    const std::string_view record(buffer_.get() + read_, size_t(length));
    read_ += size_t(length);
    return record;
  }
  // A longer record is gathered from the buffered bytes first, then from the rest of the file in
  // pieces.
  long_record_.assign(buffer_.get() + read_, used_ - read_);
  read_ = used_;
  while (long_record_.size() < length) {
    if (!Fill(1)) return std::nullopt;
    const size_t piece = std::min<uint64_t>(used_ - read_, length - long_record_.size());
    long_record_.append(buffer_.get() + read_, piece);
    read_ += piece;
  }
  return std::string_view(long_record_);
}

}  // namespace batch

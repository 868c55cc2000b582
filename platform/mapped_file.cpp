/*
 * Moving a Window or a MappedFile nulls the source's pointer, so the source no longer holds the
 * mapping; Map clamps a request to the file and maps whole granules.
 */
#include "platform/mapped_file.h"

#include <algorithm>

namespace platform {

MappedFile::Window::Window(Window&& other) noexcept
    : pages_(other.pages_), page_bytes_(other.page_bytes_), bytes_(other.bytes_), guard_(other.guard_),
      faulted_(std::move(other.faulted_)) {
  other.pages_ = nullptr;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : handles_(other.handles_), size_(other.size_), error_(other.error_), faulted_(std::move(other.faulted_)) {
  other.handles_ = nullptr;
}

MappedFile::~MappedFile() { Close(); }

std::optional<MappedFile::Window> MappedFile::Map(uint64_t offset, size_t length) {
  if (!handles_) return std::nullopt;
  if (offset >= size_ || length == 0) return Window(nullptr, 0, {}, -1, nullptr);
  length = size_t(std::min<uint64_t>(length, size_ - offset));
  // The start is rounded down to the granularity: with 65536 and offset 70000, start is 65536,
  // 4464 extra bytes are mapped ahead, and `length` stays what the caller sees.
  const uint64_t start = offset / Granularity() * Granularity();
  return MapPages(start, size_t(offset - start) + length, length);
}

bool MappedFile::Faulted() const { return faulted_ && faulted_->load(std::memory_order_acquire); }

}  // namespace platform

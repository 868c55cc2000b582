// A regular file's bytes read in place, through the system's file cache,
// instead of copied into a buffer of the reader's: a job that passes over a
// file of many gigabytes once or twice saves the system's copy of every byte.
//
// A MappedFile shows one window on the file at a time (Map), so that a file
// larger than the address space (4 GB on 32-bit Windows) is read a window at
// a time too.
//
// A file shortened by another program while it is read cannot end the
// program: the bytes it lost read as zeros, and Shortened tells afterwards.
// On Linux the pages past the new end would raise a bus error; a handler of
// our own puts pages of zeros in their place for windows of a MappedFile
// (and leaves every other bus error as fatal as it was). Windows refuses to
// shorten a file while it is mapped. A reader that must not take such zeros
// for the file's content asks Shortened after it has used a window's bytes:
// what it read before then was the file's.
//
// Contract: a MappedFile belongs to one thread at a time; several may be
// open at once, on any threads. What Map returns stays valid until the next
// Map, Close or the end of the object. Failures give nothing, and error()
// tells the system's error number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class MappedFile {
 public:
  // Nothing when the file cannot be opened or is no regular file; `error`
  // then receives the reason, EINVAL for the latter.
  static std::optional<MappedFile> Open(const std::string& path, int* error = nullptr);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  ~MappedFile();

  // The file's size when it was opened.
  uint64_t size() const { return size_; }
  // The bytes from `offset` on, `length` of them or up to size(), in place
  // of the window shown before. The empty view at or past size() or for no
  // length; nothing when the system cannot map them (no address space
  // left), or after Close.
  std::optional<std::string_view> Map(uint64_t offset, size_t length);
  // Whether the file is now shorter than when it was opened: the bytes it
  // lost may have read as zeros.
  bool Shortened() const;
  int error() const { return error_; }
  // Lets go of the window and the file before the object ends (Windows
  // replaces or deletes no file that is open).
  void Close();

 private:
  struct Handles;
  MappedFile(Handles* handles, uint64_t size) : handles_(handles), size_(size) {}
  void Unmap();

  Handles* handles_;  // the system's; none once closed
  uint64_t size_;
  int error_ = 0;
  const char* view_ = nullptr;  // the mapped pages, from a boundary the system allows
  size_t view_bytes_ = 0;
};

}  // namespace platform

// A regular file's bytes read in place, through the system's file cache,
// instead of copied into a buffer of the reader's: a job that passes over a
// file of many gigabytes once or twice saves the system's copy of every byte.
//
// A MappedFile maps windows on the file (Map), so that a file larger than
// the address space (4 GB on 32-bit Windows) is read a window at a time
// too; each window stays mapped as long as it lives, also after the file
// was closed.
//
// A file shortened by another program while it is read cannot end the
// program: the bytes it lost read as zeros, and Shortened tells afterwards.
// On Linux the pages past the new end would raise a bus error, as would a
// page the device fails to read; a handler of our own puts pages of zeros in
// their place for windows of a MappedFile, which Faulted then tells (and
// leaves every other bus error as fatal as it was). Windows refuses to
// shorten a file while it is mapped. A reader that must not take such zeros
// for the file's content asks Shortened and Faulted after it has used a
// window's bytes: what it read before then was the file's. What mapping
// gives up on Windows: a device that fails under a read (a network share
// that goes away) ends the program where a read call would have reported
// an error.
//
// Contract: a MappedFile belongs to one thread at a time (Shortened may be
// asked on any while it is open); several may be open at once. A Window may
// be read and ended on any thread. Failures give nothing, and error() tells
// the system's error number.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class MappedFile {
 public:
  // The pages of one Map, mapped until the Window ends.
  class Window {
   public:
    Window(Window&& other) noexcept;
    Window& operator=(Window&&) = delete;
    ~Window();
    std::string_view bytes() const { return bytes_; }

   private:
    friend class MappedFile;
    Window(const char* pages, size_t page_bytes, std::string_view bytes, int guard,
           std::shared_ptr<std::atomic<bool>> faulted)
        : pages_(pages), page_bytes_(page_bytes), bytes_(bytes), guard_(guard), faulted_(std::move(faulted)) {}

    const char* pages_;  // from a boundary the system maps from; none for an empty window
    size_t page_bytes_;
    std::string_view bytes_;
    int guard_;  // the bus error handler's record of the window, where there is one; -1 for none
    std::shared_ptr<std::atomic<bool>> faulted_;  // its file's, kept while the handler may set it
  };

  // Nothing when the file cannot be opened or is no regular file; `error`
  // then receives the reason, EINVAL for the latter.
  static std::optional<MappedFile> Open(const std::string& path, int* error = nullptr);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  ~MappedFile();

  // The file's size when it was opened.
  uint64_t size() const { return size_; }
  // A window on the bytes from `offset` on, `length` of them or up to
  // size(); empty at or past size() or for no length. Nothing when the
  // system cannot map them (no address space left), or after Close.
  std::optional<Window> Map(uint64_t offset, size_t length);
  // Whether the file is now shorter than when it was opened: the bytes it
  // lost may have read as zeros.
  bool Shortened() const;
  // Whether a page of a window could not be read and read as zeros (past
  // the end of a file cut short, or failed by the device). Any thread, also
  // after Close.
  bool Faulted() const;
  int error() const { return error_; }
  // Lets go of the file before the object ends (Windows replaces or deletes
  // no file that is open, nor one that a window still maps).
  void Close();

 private:
  struct Handles;
  MappedFile(Handles* handles, uint64_t size) : handles_(handles), size_(size) {}
  // The system's part of Map: `bytes` from `start`, a multiple of the
  // system's Granularity, showing the last `length` of them.
  std::optional<Window> MapPages(uint64_t start, size_t bytes, size_t length);
  static uint64_t Granularity();

  Handles* handles_;  // the system's; none once closed
  uint64_t size_;
  int error_ = 0;
  std::shared_ptr<std::atomic<bool>> faulted_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace platform

// Files that hold a job's data between its passes, gone from the disk
// however the process ends: at the end of the object, on an interrupt, a
// crash or a kill.
//
// On Linux the file has no name from its start (or from just after it is
// made, where the file system cannot make nameless files); on Windows the
// system deletes it when its last handle closes, which the end of the
// process does too. It is written from its start, then read from its
// start after Rewind.
//
// Contract: one thread at a time per file. Failures are results: Create
// gives nothing and the system's error number; Write and Rewind false, and
// Read fewer bytes than asked before the end, with error() telling (ENOSPC
// for a full disk, EFBIG past a limit on file sizes). Sizes of any length
// on every system (64-bit offsets on 32-bit Windows too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class TemporaryFile {
 public:
  // A new empty file in `folder` (UTF-8).
  static std::optional<TemporaryFile> Create(const std::string& folder, int* error);
  // Where temporary files go when the user names no folder: TMPDIR or /tmp
  // on Linux, the user's temporary folder on Windows.
  static std::string DefaultFolder();

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile();

  bool Write(const char* bytes, size_t size);
  // To the start, for reading what was written.
  bool Rewind();
  size_t Read(char* buffer, size_t size);
  int error() const { return error_; }

 private:
  explicit TemporaryFile(intptr_t handle) : handle_(handle) {}

  intptr_t handle_;  // the system's: a file descriptor or a HANDLE; -1 for none
  int error_ = 0;
};

}  // namespace platform

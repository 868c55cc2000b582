/*
 * The file is made with O_TMPFILE, or with mkostemp and an immediate unlink, and its descriptor is
 * the handle. Write and Read retry on EINTR and go on until every byte is done. The first error
 * sticks in error_ and makes later Write, Rewind and Read do nothing.
 */
#include "platform/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

// Nameless where the file system can (O_TMPFILE); elsewhere named for the
// moment between its making and its unlinking.
int OpenNameless(const std::string& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only the errors of a system without O_TMPFILE for this folder fall back to a named file; any
  // other failure is returned as it is.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + "/qxtxt-batch-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  // Unlinked at once, the file lives on until its descriptor closes.
  if (named >= 0) unlink(name.c_str());
  return named;
}

}  // namespace

std::optional<TemporaryFile> TemporaryFile::Create(const std::string& folder, int* error) {
  const int fd = OpenNameless(folder);
  if (fd < 0) {
    *error = errno;
    return std::nullopt;
  }
  return TemporaryFile(fd);
}

std::string TemporaryFile::DefaultFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), error_(other.error_) {}

TemporaryFile::~TemporaryFile() {
  if (handle_ >= 0) close(int(handle_));
}

bool TemporaryFile::Write(const char* bytes, size_t size) {
  while (size > 0 && error_ == 0) {
    const ssize_t written = write(int(handle_), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of 0 bytes without an error counts as a full disk rather than looping forever.
      error_ = written < 0 ? errno : ENOSPC;
      break;
    }
    bytes += written;
    size -= size_t(written);
  }
  return error_ == 0;
}

bool TemporaryFile::Rewind() {
  if (error_ == 0 && lseek(int(handle_), 0, SEEK_SET) != 0) error_ = errno;
  return error_ == 0;
}

size_t TemporaryFile::Read(char* buffer, size_t size) {
  size_t got = 0;
  while (got < size && error_ == 0) {
    const ssize_t piece = read(int(handle_), buffer + got, size - got);
    if (piece < 0 && errno == EINTR) continue;
    if (piece < 0) error_ = errno;
    // 0 is the file's end: Read gives fewer bytes than asked, and error() is still 0.
    if (piece <= 0) break;
    got += size_t(piece);
  }
  return got;
}

}  // namespace platform

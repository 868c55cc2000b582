/*
 * Provides the file-opening half of file_system.h on POSIX: plain fopen, an exclusive create
 * wrapped in a stdio stream, a stat-based look at what a path is, rename for replacement, and a
 * size from fstat. Standard streams need no mode switch here, so ByteStream hands its stream back
 * unchanged.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/file_system.h"

namespace platform {

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* CreateNewFile(const std::string& path) {
  // O_EXCL makes creation fail with EEXIST when anything is at `path`, which CreateReplacing's
  // numbered-name loop relies on to skip taken names.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (!file) close(fd);
  return file;
}

PathKind KindOfPath(const std::string& path, std::string* real_path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return errno == ENOENT ? PathKind::kNothing : PathKind::kOther;
  if (!S_ISREG(status.st_mode)) return PathKind::kOther;
  std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), std::free);
  *real_path = real ? real.get() : path;
  return PathKind::kRegularFile;
}

bool MoveOver(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

std::FILE* ByteStream(std::FILE* stream) { return stream; }

std::optional<std::size_t> RegularFileSize(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::size_t>(status.st_size);
}

}  // namespace platform

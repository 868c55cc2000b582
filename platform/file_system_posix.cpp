/*
 * Carries out file_system.h's operations with POSIX calls, passing UTF-8 paths to the system as
 * bytes unchanged. RenameFile tries three ways in turn to refuse an existing target.
 * CreateNewFile, KindOfPath, CopyPermissions and MoveOver let a writer make a fresh file beside a
 * target, give it the target's mode and rename it over the target.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/file_system.h"

namespace platform {

bool FileExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

// A hard link takes the new name only when it is free; where links are not
// possible (another file system), renaming after a look is the best there is.
bool RenameFile(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE fails with EEXIST when `to` exists; any other failure falls through to the
  // hard link.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST || FileExists(to)) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

bool CopyWholeFile(const std::string& from, const std::string& to) {
  std::ifstream source(from, std::ios::binary);
  if (!source) return false;
  std::ofstream target(to, std::ios::binary | std::ios::trunc);
  if (!target) return false;
  target << source.rdbuf();
  target.close();
  // A failed write or read removes the partial target, so a failed copy leaves none behind.
  if (!target || source.bad()) {
    unlink(to.c_str());
    return false;
  }
  return true;
}

bool CopyPermissions(const std::string& from, const std::string& to) {
  struct stat status;
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits of st_mode.
  return stat(from.c_str(), &status) == 0 && chmod(to.c_str(), status.st_mode & 07777) == 0;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  return std::string(folder) + (folder.ends_with('/') ? "" : "/") + std::string(name);
}


std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* CreateNewFile(const std::string& path) {
  // O_EXCL fails with EEXIST when anything, even a dangling link, is at `path`; the umask narrows
  // 0666.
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
  // realpath resolves every link; when it fails, the path is used as given.
  std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), std::free);
  *real_path = real ? real.get() : path;
  return PathKind::kRegularFile;
}

bool MoveOver(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

std::FILE* ByteStream(std::FILE* stream) { return stream; }

std::optional<std::uint64_t> RegularFileSize(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace platform

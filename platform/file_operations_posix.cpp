#include "platform/file_operations.h"

#include <fcntl.h>
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace platform {

bool FileExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

// A hard link takes the new name only when it is free; where links are not
// possible (another file system), renaming after a look is the best there is.
bool RenameFile(const std::string& from, const std::string& to) {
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
  if (!target || source.bad()) {
    unlink(to.c_str());
    return false;
  }
  return true;
}

bool CopyPermissions(const std::string& from, const std::string& to) {
  struct stat status;
  return stat(from.c_str(), &status) == 0 && chmod(to.c_str(), status.st_mode & 07777) == 0;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  return std::string(folder) + (folder.ends_with('/') ? "" : "/") + std::string(name);
}

}  // namespace platform

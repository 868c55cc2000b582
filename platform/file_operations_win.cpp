// Paths are UTF-8 in the tool and UTF-16 at the system.
#include <windows.h>

#include "platform/file_operations.h"
#include "platform/wide_text_win.h"

namespace platform {

bool FileExists(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

// Without MOVEFILE_REPLACE_EXISTING a move never replaces a file; a running
// program may be renamed, which is what lets the update move it aside.
bool RenameFile(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), 0) != 0;
}

bool CopyWholeFile(const std::string& from, const std::string& to) {
  if (CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE)) return true;
  DeleteFileW(Wide(to).c_str());
  return false;
}

// Windows keeps no permission bits a program needs to run.
bool CopyPermissions(const std::string& from, const std::string& to) { return FileExists(from) && FileExists(to); }

// A folder may end in its separator already, as the temporary folder does.
std::string JoinPath(std::string_view folder, std::string_view name) {
  const bool separated = folder.ends_with('\\') || folder.ends_with('/');
  return std::string(folder) + (separated ? "" : "\\") + std::string(name);
}

}  // namespace platform

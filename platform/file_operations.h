// Whole-file operations: existence, deletion, renaming, copying, joining a
// folder and a name. Paths are in the system's own encoding.
//
// Each operation tells whether it succeeded and never throws; a failed one
// changes nothing it could avoid changing (a failed copy leaves no target
// behind). RenameFile never replaces an existing target: it fails instead.
// CopyWholeFile replaces the target. Any thread. (The names keep clear of
// the Windows API's DeleteFile and CopyFile, which its headers make macros.)
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool FileExists(const std::string& path);
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
bool CopyWholeFile(const std::string& from, const std::string& to);
// Gives `to` the permission bits (on Linux, the mode) of `from`.
bool CopyPermissions(const std::string& from, const std::string& to);

std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace platform

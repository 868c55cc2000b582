// The file system: whole-file operations and the system's part of files.h,
// for files addressed by UTF-8 paths on every system (each system spells
// them its own way at this edge: UTF-8 bytes on Linux, UTF-16 on Windows).
//
// Contract: any thread; nothing throws. Each whole-file operation tells
// whether it succeeded; a failed one changes nothing it could avoid changing
// (a failed copy leaves no target behind). RenameFile never replaces an
// existing target: it fails instead; CopyWholeFile and MoveOver replace it.
// (The names keep clear of the Windows API's DeleteFile and CopyFile, which
// its headers make macros.) The opening calls give nullptr on failure and
// leave the reason in errno.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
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

// Used by files.cpp: opening a file by a path the tool holds and readying
// the standard streams for bytes.
std::FILE* OpenFile(const std::string& path, const char* mode);
// A new, empty file at `path`, opened for writing; nullptr (errno EEXIST)
// when anything is there already. On Windows others may delete it while it
// is open (an interrupt does: interrupt_removal.h).
std::FILE* CreateNewFile(const std::string& path);
// What is at `path`, symbolic links followed: nothing, a regular file (then
// `real_path` is where the file itself is), or anything else.
enum class PathKind { kNothing, kRegularFile, kOther };
PathKind KindOfPath(const std::string& path, std::string* real_path);
// Moves the file at `from` to `to`, replacing the file there in one step.
bool MoveOver(const std::string& from, const std::string& to);
// `stream` (stdin, stdout or stderr), switched to pass bytes unchanged.
std::FILE* ByteStream(std::FILE* stream);
// The size of an open regular file, of any size on every system; nothing
// for pipes, terminals and the like.
std::optional<std::uint64_t> RegularFileSize(std::FILE* file);

}  // namespace platform

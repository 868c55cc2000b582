// The operating-system part of files.h: opening a file by a path the tool
// holds and readying the standard streams for bytes. Internal to platform/.
//
// Paths are UTF-8 here on every platform; each system spells them its own
// way at this edge. On failure OpenFile gives nullptr and leaves the reason
// in errno. Any thread.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace platform {

std::FILE* OpenFile(const std::string& path, const char* mode);
// A new, empty file at `path`, opened for writing; nullptr (errno EEXIST)
// when anything is there already.
std::FILE* CreateNewFile(const std::string& path);
// What is at `path`, symbolic links followed: nothing, a regular file (then
// `real_path` is where the file itself is), or anything else.
enum class PathKind { kNothing, kRegularFile, kOther };
PathKind KindOfPath(const std::string& path, std::string* real_path);
// Moves the file at `from` to `to`, replacing the file there in one step.
bool MoveOver(const std::string& from, const std::string& to);
// `stream` (stdin, stdout or stderr), switched to pass bytes unchanged.
std::FILE* ByteStream(std::FILE* stream);
// The size of an open regular file; nothing for pipes, terminals and the like.
std::optional<std::size_t> RegularFileSize(std::FILE* file);

}  // namespace platform

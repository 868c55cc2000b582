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
// `stream` (stdin, stdout or stderr), switched to pass bytes unchanged.
std::FILE* ByteStream(std::FILE* stream);
// The size of an open regular file; nothing for pipes, terminals and the like.
std::optional<std::size_t> RegularFileSize(std::FILE* file);

}  // namespace platform

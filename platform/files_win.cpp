// Paths go to the system as UTF-16 (_wfopen), so that any name opens whatever
// the ANSI code page is; the standard streams are put into binary mode, or
// the C library would turn every LF written into CR LF and back on reading.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/code_page.h"
#include "platform/file_system.h"

namespace platform {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  const std::u16string wide_path = Utf8ToUtf16(path);
  const std::u16string wide_mode = Utf8ToUtf16(mode);
  if (wide_path.find(u'\0') != std::u16string::npos) {
    errno = EINVAL;
    return nullptr;
  }
  const auto* name = reinterpret_cast<const wchar_t*>(wide_path.c_str());
  std::FILE* file = _wfopen(name, reinterpret_cast<const wchar_t*>(wide_mode.c_str()));
  // Windows refuses to open a folder with "permission denied"; say what it is,
  // as Linux does.
  const DWORD attributes = file ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = EISDIR;
  return file;
}

std::FILE* ByteStream(std::FILE* stream) {
  _setmode(_fileno(stream), _O_BINARY);
  return stream;
}

std::optional<std::size_t> RegularFileSize(std::FILE* file) {
  struct _stat64 status {};
  if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::size_t>(status.st_size);
}

}  // namespace platform

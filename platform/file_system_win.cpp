// Paths are UTF-8 in the tool and go to the system as UTF-16 (_wfopen and
// the wide calls), so that any name opens whatever the ANSI code page is; the
// standard streams are put into binary mode, or the C library would turn
// every LF written into CR LF and back on reading.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/code_page.h"
#include "platform/file_system.h"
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

std::FILE* CreateNewFile(const std::string& path) {
  const std::wstring name = Wide(path);
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
            : error == ERROR_ACCESS_DENIED                             ? EACCES
                                                                       : ENOENT;
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (!file) _close(fd);
  return file;
}

// The system's own look at what it opens: a file on a disk, or a device
// (NUL, CON, a pipe) otherwise; a folder does not open without asking for it.
// Windows links are left as they are.
PathKind KindOfPath(const std::string& path, std::string* real_path) {
  const HANDLE handle = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? PathKind::kNothing : PathKind::kOther;
  }
  const bool on_disk = GetFileType(handle) == FILE_TYPE_DISK;
  CloseHandle(handle);
  if (!on_disk) return PathKind::kOther;
  *real_path = path;
  return PathKind::kRegularFile;
}

bool MoveOver(const std::string& from, const std::string& to) {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), flags)) return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

std::FILE* ByteStream(std::FILE* stream) {
  _setmode(_fileno(stream), _O_BINARY);
  return stream;
}

std::optional<std::uint64_t> RegularFileSize(std::FILE* file) {
  struct _stat64 status {};
  if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace platform

// The file stays mapped (a section of the system's) from Open to Close, and
// as long as a window lives, so that no program can shorten it meanwhile:
// Windows refuses to.
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/error_number_win.h"
#include "platform/mapped_file.h"
#include "platform/wide_text_win.h"

namespace platform {

// Windows maps from multiples of this.
uint64_t MappedFile::Granularity() {
  static const uint64_t granularity = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return uint64_t(info.dwAllocationGranularity);
  }();
  return granularity;
}

namespace {

std::optional<uint64_t> RegularFileSize(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  return uint64_t(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
}

}  // namespace

struct MappedFile::Handles {
  HANDLE file;
  HANDLE section;  // none for an empty file, which Windows does not map
};

std::optional<MappedFile> MappedFile::Open(const std::string& path, int* error) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  int failure = file == INVALID_HANDLE_VALUE ? ErrorNumberOf(GetLastError()) : 0;
  if (file != INVALID_HANDLE_VALUE) {
    const std::optional<uint64_t> size = RegularFileSize(file);
    HANDLE section = size && *size > 0 ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
    failure = !size ? EINVAL : *size > 0 && !section ? ErrorNumberOf(GetLastError()) : 0;
    if (failure == 0) return MappedFile(new Handles{file, section}, *size);
    CloseHandle(file);
  }
  if (error) *error = failure;
  return std::nullopt;
}

MappedFile::Window::~Window() {
  if (pages_) UnmapViewOfFile(pages_);
}

std::optional<MappedFile::Window> MappedFile::MapPages(uint64_t start, size_t bytes, size_t length) {
  void* view = MapViewOfFile(handles_->section, FILE_MAP_READ, DWORD(start >> 32), DWORD(start), bytes);
  if (!view) {
    error_ = ErrorNumberOf(GetLastError());
    return std::nullopt;
  }
  const char* pages = static_cast<const char*>(view);
  return Window(pages, bytes, std::string_view(pages + bytes - length, length), -1, nullptr);
}

bool MappedFile::Shortened() const {
  LARGE_INTEGER size;
  return handles_ && GetFileSizeEx(handles_->file, &size) && uint64_t(size.QuadPart) < size_;
}

void MappedFile::Close() {
  if (!handles_) return;
  if (handles_->section) CloseHandle(handles_->section);
  CloseHandle(handles_->file);
  delete handles_;
  handles_ = nullptr;
}

}  // namespace platform

// The file is opened for deletion on close under a name of its own in the
// folder, so that the system removes it when the process ends in any way.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/code_page.h"
#include "platform/error_number_win.h"
#include "platform/temporary_file.h"
#include "platform/wide_text_win.h"

namespace platform {
namespace {

HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Pieces of at most this many bytes: ReadFile and WriteFile count in 32 bits.
constexpr size_t kLargestPiece = size_t(1) << 30;

}  // namespace

std::optional<TemporaryFile> TemporaryFile::Create(const std::string& folder, int* error) {
  static std::atomic<unsigned> counter{0};
  // Names hold the process id and a counter shared by all threads. A name some file already has
  // (EEXIST) moves on to the next number, at most 1000 times; any other error ends the attempt.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string name = folder + "\\qxtxt-batch-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(counter.fetch_add(1)) + ".tmp";
    // Share mode 0 keeps others from opening the file, and FILE_FLAG_DELETE_ON_CLOSE has the
    // system delete it when its handle closes, however the process ends.
    const HANDLE handle = CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return TemporaryFile(reinterpret_cast<intptr_t>(handle));
    *error = ErrorNumberOf(GetLastError());
    if (*error != EEXIST) return std::nullopt;
  }
  // Every name tried was taken, so error holds EEXIST.
  return std::nullopt;
}

std::string TemporaryFile::DefaultFolder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD size = GetTempPathW(MAX_PATH + 1, path);
  // 0 is failure, and a larger size is the space the path would need, longer than the buffer;
  // either falls back to the current folder.
  if (size == 0 || size > MAX_PATH) return ".";
  std::u16string folder(path, path + size);
  while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  return Utf16ToUtf8(folder);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), error_(other.error_) {}

TemporaryFile::~TemporaryFile() {
  if (handle_ != -1) CloseHandle(HandleOf(handle_));
}

bool TemporaryFile::Write(const char* bytes, size_t size) {
  while (size > 0 && error_ == 0) {
    DWORD written = 0;
    // At most kLargestPiece goes per call, so the count fits a DWORD: 3 GiB goes as three 1 GiB
    // writes.
    if (!WriteFile(HandleOf(handle_), bytes, DWORD(std::min(size, kLargestPiece)), &written, nullptr)) {
      error_ = ErrorNumberOf(GetLastError());
    } else if (written == 0) {
      error_ = ENOSPC;
    }
    bytes += written;
    size -= written;
  }
  return error_ == 0;
}

bool TemporaryFile::Rewind() {
  LARGE_INTEGER start{};
  if (error_ == 0 && !SetFilePointerEx(HandleOf(handle_), start, nullptr, FILE_BEGIN)) {
    error_ = ErrorNumberOf(GetLastError());
  }
  return error_ == 0;
}

size_t TemporaryFile::Read(char* buffer, size_t size) {
  size_t got = 0;
  while (got < size && error_ == 0) {
    DWORD piece = 0;
    if (!ReadFile(HandleOf(handle_), buffer + got, DWORD(std::min(size - got, kLargestPiece)), &piece, nullptr)) {
      error_ = ErrorNumberOf(GetLastError());
    }
    // 0 bytes read ends the loop, whether at the file's end or on an error.
    if (piece == 0) break;
    got += piece;
  }
  return got;
}

}  // namespace platform

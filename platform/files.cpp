#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "platform/file_system.h"

namespace platform {
namespace {

void SetError(int* error, int value) {
  if (error) *error = value;
}

std::optional<std::string> ReadToEnd(std::FILE* file, int* error) {
  std::string content;
  // A regular file goes straight into a string of its size, without passing
  // through a buffer; whatever it holds beyond that size by now, or a pipe,
  // comes in blocks.
  if (std::optional<std::uint64_t> size = RegularFileSize(file)) {
    if (*size >= content.max_size()) {  // more than a 32-bit program can hold
      SetError(error, ENOMEM);
      return std::nullopt;
    }
    content.resize(static_cast<std::size_t>(*size));
    content.resize(std::fread(content.data(), 1, content.size(), file));
  }
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  if (std::ferror(file)) {
    SetError(error, errno);
    return std::nullopt;
  }
  return content;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, int* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(OpenFile(path, "rb"), std::fclose);
  if (!file) {
    SetError(error, errno);
    return std::nullopt;
  }
  return ReadToEnd(file.get(), error);
}

std::optional<std::string> ReadStandardInput(int* error) { return ReadToEnd(ByteStream(stdin), error); }

std::FILE* StandardError() { return ByteStream(stderr); }

OutputFile OutputFile::StandardOutput() { return OutputFile(ByteStream(stdout), false); }

std::optional<OutputFile> OutputFile::Create(const std::string& path, int* error) {
  std::FILE* file = OpenFile(path, "wb");
  if (!file) {
    SetError(error, errno);
    return std::nullopt;
  }
  return OutputFile(file, true);
}

// The name is the target's with a numbered suffix, the first one free: the
// file is created only where nothing is, so two runs never share one.
std::optional<OutputFile> OutputFile::CreateReplacing(const std::string& path, int* error) {
  std::string target;
  switch (KindOfPath(path, &target)) {
    case PathKind::kOther:
      return Create(path, error);
    case PathKind::kNothing:
      target = path;
      break;
    case PathKind::kRegularFile:
      break;
  }
  constexpr int kNames = 1000;
  for (int n = 1;; ++n) {
    const std::string written = target + "." + std::to_string(n) + ".tmp";
    std::FILE* file = nullptr;
    RemovedAtInterrupt removal(written, [&] { return (file = CreateNewFile(written)) != nullptr; });
    if (!file && errno == EEXIST && n < kNames) continue;
    if (!file) {
      SetError(error, errno);
      return std::nullopt;
    }
    CopyPermissions(target, written);  // nothing to copy from a file not there yet
    OutputFile output(file, true);
    output.written_path_ = written;
    output.replaced_path_ = target;
    output.removal_.emplace(std::move(removal));
    return output;
  }
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(other.file_), owned_(other.owned_), error_(other.error_),
      written_path_(std::move(other.written_path_)), replaced_path_(std::move(other.replaced_path_)),
      removal_(std::move(other.removal_)) {
  other.file_ = nullptr;
  other.written_path_.clear();
  other.removal_.reset();
}

OutputFile::~OutputFile() {
  if (file_ && owned_) std::fclose(file_);
  if (!written_path_.empty()) RemoveFile(written_path_);
}

void OutputFile::Write(std::string_view bytes) {
  if (error_ || !file_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) error_ = errno ? errno : EIO;
}

bool OutputFile::Close(int* error) {
  if (file_) {
    if (std::fflush(file_) != 0 && !error_) error_ = errno;
    if (owned_ && std::fclose(file_) != 0 && !error_) error_ = errno;
    file_ = nullptr;
  }
  if (!written_path_.empty()) {
    if (!error_ && !MoveOver(written_path_, replaced_path_)) error_ = errno ? errno : EIO;
    if (error_) RemoveFile(written_path_);
    written_path_.clear();
    removal_.reset();
  }
  SetError(error, error_);
  return error_ == 0;
}

}  // namespace platform

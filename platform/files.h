// Files, addressed by UTF-8 paths as CommandLineArguments hands them over
// (each system spells them its own way underneath: UTF-8 bytes on Linux,
// UTF-16 on Windows), and the process's standard input and output, which
// pass bytes unchanged on every system.
//
// Contract: callable from any thread (an OutputFile from one thread at a
// time). ReadWholeFile gives the whole content, or nothing when the file
// cannot be opened or read (a directory, a missing file, a path that is
// several paths); `error`, when given, then receives the system's error
// number. The whole file is held in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/interrupt_removal.h"

namespace platform {

std::optional<std::string> ReadWholeFile(const std::string& path, int* error = nullptr);
// Standard input, read to its end.
std::optional<std::string> ReadStandardInput(int* error = nullptr);
// Standard error, for a program's messages, switched like standard output
// to pass bytes unchanged: a line ends in LF on every system.
std::FILE* StandardError();

// A file being written: standard output, or a file created (or emptied) at
// a path. Writes go straight through; Close tells whether every write and
// the close itself succeeded, and the error number of the first failure.
class OutputFile {
 public:
  static OutputFile StandardOutput();
  // Nothing when the file cannot be created; `error` receives the reason.
  static std::optional<OutputFile> Create(const std::string& path, int* error);
  // A file written under a name of its own beside `path` and put in the
  // place of the file at `path` by a Close that succeeds, so that the file
  // there (an input of the same run, say) stays whole until the new one is:
  // a failed Close, or an OutputFile given up without one, deletes what was
  // written and leaves `path` as it was. The new file takes the old one's
  // permissions; through a symbolic link it replaces the file linked to. A
  // `path` that is neither a regular file nor free (a device, a pipe) is
  // written directly, as by Create. An interrupt removes the file written
  // (RemovedAtInterrupt).
  static std::optional<OutputFile> CreateReplacing(const std::string& path, int* error);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();

  void Write(std::string_view bytes);
  bool Close(int* error);

 private:
  OutputFile(std::FILE* file, bool owned) : file_(file), owned_(owned) {}

  std::FILE* file_;
  bool owned_;
  int error_ = 0;
  // For CreateReplacing: the file written, and the one it is to replace.
  std::string written_path_, replaced_path_;
  std::optional<RemovedAtInterrupt> removal_;
};

}  // namespace platform

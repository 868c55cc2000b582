// The browser of the Windows tests: while a BrowserRecorder lives, the
// program registered to open http addresses is a copy of url_recorder.exe
// in `folder`, which writes each address it is asked to open to Opened().
// The system's own command is put back on destruction, and the copy removed
// once it has stopped running (within 10 s). For tests under Wine in a
// prefix of their own; one at a time.
#pragma once

#include <filesystem>
#include <string>

namespace win32_test {

class BrowserRecorder {
 public:
  explicit BrowserRecorder(const std::filesystem::path& folder);
  ~BrowserRecorder();
  BrowserRecorder(const BrowserRecorder&) = delete;
  BrowserRecorder& operator=(const BrowserRecorder&) = delete;

  std::filesystem::path Program() const { return program_; }
  // The addresses opened so far, each followed by "\n".
  std::string Opened() const;
  // Waits up to `seconds` for a first address; gives whether one came.
  bool WaitForOpened(int seconds) const;

 private:
  std::filesystem::path program_;
  std::wstring system_command_;
};

}  // namespace win32_test

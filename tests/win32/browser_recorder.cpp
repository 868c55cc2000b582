#include "tests/win32/browser_recorder.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace win32_test {
namespace {

constexpr wchar_t kHttpOpenKey[] = L"http\\shell\\open\\command";

std::wstring HttpOpenCommand() {
  wchar_t command[1024] = {};
  DWORD size = sizeof command;
  RegGetValueW(HKEY_CLASSES_ROOT, kHttpOpenKey, nullptr, RRF_RT_REG_SZ, nullptr, command, &size);
  return command;
}

void SetHttpOpenCommand(const std::wstring& command) {
  RegSetKeyValueW(HKEY_CLASSES_ROOT, kHttpOpenKey, nullptr, REG_SZ, command.c_str(),
                  DWORD((command.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

BrowserRecorder::BrowserRecorder(const std::filesystem::path& folder)
    : program_(folder / "browser.exe"), system_command_(HttpOpenCommand()) {
  std::filesystem::copy_file(QXTXT_RECORDER_PATH, program_, std::filesystem::copy_options::overwrite_existing);
  SetHttpOpenCommand(L"\"" + program_.wstring() + L"\" \"%1\"");
}

// The copy goes too, once the last program started from it has ended (a
// test that saw an address may get here while it still runs).
BrowserRecorder::~BrowserRecorder() {
  SetHttpOpenCommand(system_command_);
  for (int i = 0; i < 200 && !DeleteFileW(program_.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND; ++i) Sleep(50);
}

std::string BrowserRecorder::Opened() const {
  std::filesystem::path opened = program_;
  opened += ".opened";  // a path of the system's own spelling: the folder's name may be Chinese
  std::ifstream in(opened, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool BrowserRecorder::WaitForOpened(int seconds) const {
  for (int i = 0; i < seconds * 20 && Opened().empty(); ++i) Sleep(50);
  return !Opened().empty();
}

}  // namespace win32_test

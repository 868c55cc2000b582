// The console's control handler runs on a thread of its own; returning
// FALSE lets the next handler, the system's, end the process. The file is
// still open then: DeleteFileW marks it, and the system removes it as the
// process's handles close.
#include <windows.h>

#include <mutex>

#include "platform/code_page.h"
#include "platform/interrupt_removal_system.h"

namespace platform {
namespace {

BOOL WINAPI OnControl(DWORD) {
  RemoveShownFiles();
  return FALSE;
}

}  // namespace

void InstallInterruptHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] { SetConsoleCtrlHandler(OnControl, TRUE); });
}

// The control handler never runs on the thread it interrupts.
void WithInterruptsHeld(const std::function<void()>& step) { step(); }

void RemoveFileAtInterrupt(const char* path) {
  const std::u16string wide = Utf8ToUtf16(path);
  DeleteFileW(reinterpret_cast<const wchar_t*>(wide.c_str()));
}

}  // namespace platform

/*
 * Starts a detached Win32 thread that runs a heap copy of the routine and deletes that copy when
 * the routine returns.
 */
#include <windows.h>

#include <memory>

#include "platform/threads.h"

namespace platform {
namespace {

DWORD WINAPI RunRoutine(void* parameter) {
  std::unique_ptr<std::function<void()>> routine(static_cast<std::function<void()>*>(parameter));
  (*routine)();
  return 0;
}

}  // namespace

bool StartDetachedThread(std::function<void()> routine) {
  auto owned = std::make_unique<std::function<void()>>(std::move(routine));
  HANDLE thread = CreateThread(nullptr, 0, RunRoutine, owned.get(), 0, nullptr);
  if (thread == nullptr) return false;
  // Released only after CreateThread succeeded; on failure `owned` still deletes the routine,
  // which never ran.
  owned.release();  // the thread owns it now
  CloseHandle(thread);
  return true;
}

}  // namespace platform

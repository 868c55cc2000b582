// The routine is run by hand before TerminateProcess, which ends the process
// at once: ExitProcess would still run the C library's exit handlers, static
// destructors among them, while workers may be running.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace platform {
namespace {

std::atomic<void (*)()> exit_routine{nullptr};

void RunExitRoutineOnce() {
  if (auto routine = exit_routine.exchange(nullptr)) routine();
}

}  // namespace

void RegisterExitRoutine(void (*routine)()) {
  exit_routine = routine;
  static const bool registered = [] {
    std::atexit(RunExitRoutineOnce);
    return true;
  }();
  (void)registered;
}

void EndProcess(int code) {
  RunExitRoutineOnce();
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  std::_Exit(code);  // not reached
}

}  // namespace platform

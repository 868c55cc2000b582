// The routine is run by hand before TerminateProcess, which ends the process
// at once: ExitProcess would still run the C library's exit handlers, static
// destructors among them, while workers may be running.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace platform {

void EndProcess(int code) {
  RunExitRoutineOnce();
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  std::_Exit(code);  // not reached
}

}  // namespace platform

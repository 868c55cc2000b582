// quick_exit ends the process without static destructors, which detached
// workers still running could trip over.
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace platform {

void EndProcess(int code) {
  RunExitRoutineOnce();
  std::fflush(nullptr);
  std::quick_exit(code);
}

}  // namespace platform

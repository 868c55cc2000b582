/*
 * The routine waits in one atomic slot that the first runner empties, so EndProcess and the atexit
 * handler do not both run it.
 */
#include "platform/process.h"

#include <atomic>
#include <cstdlib>

namespace platform {
namespace {

std::atomic<void (*)()> exit_routine{nullptr};

}  // namespace

void RunExitRoutineOnce() {
  if (auto routine = exit_routine.exchange(nullptr)) routine();
}

void RegisterExitRoutine(void (*routine)()) {
  exit_routine = routine;
  static const bool registered = [] {
    std::atexit(RunExitRoutineOnce);
    return true;
  }();
  (void)registered;
}

}  // namespace platform

// Files a process is writing under a name of its own, removed when the
// process is interrupted before it is done with them: Ctrl+C, SIGTERM or
// SIGHUP on Linux; Ctrl+C, Ctrl+Break or the console closing on Windows. The
// process then ends as the interrupt would have ended it.
//
// A RemovedAtInterrupt makes one such file and names it while it lives.
// Making the file and keeping its name are one step: an interrupt that comes
// meanwhile is taken when the step is over, so a file just made never stays
// behind. Up to kFiles names at once; beyond them a name is not kept (the
// file then stays after an interrupt, as without this).
//
// Contract: any thread; the interrupt itself is handled on whatever thread
// the system chooses, and touches nothing but the names kept here. On
// Windows the file must be open with deletion shared (file_system.h's
// CreateNewFile opens it so): it goes when the process's handles close.
#pragma once

#include <functional>
#include <string>

namespace platform {

class RemovedAtInterrupt {
 public:
  static constexpr int kFiles = 16;

  // Runs `create`, which makes the file at `path` and says whether it did,
  // and keeps the name of a file it made. Nothing is kept when it made none.
  RemovedAtInterrupt(const std::string& path, const std::function<bool()>& create);
  RemovedAtInterrupt(RemovedAtInterrupt&& other) noexcept;
  RemovedAtInterrupt& operator=(RemovedAtInterrupt&&) = delete;
  ~RemovedAtInterrupt();

 private:
  int slot_;  // -1: none kept
};

}  // namespace platform

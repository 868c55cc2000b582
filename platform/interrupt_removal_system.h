// The system's part of interrupt_removal.h. Internal to platform/.
//
// InstallInterruptHandler makes the system call RemoveShownFiles at an
// interrupt and then end the process as the interrupt would have (once; any
// thread). RemoveFileAtInterrupt removes one file and may be called from a
// signal handler (async-signal-safe on Linux). WithInterruptsHeld runs
// `step` with no interrupt handled on the calling thread: one that comes
// meanwhile is handled on another thread or when the step is over.
#pragma once

#include <functional>

namespace platform {

inline constexpr int kLongestRemovedPath = 4096;

void InstallInterruptHandler();
void RemoveFileAtInterrupt(const char* path);
void RemoveShownFiles();
void WithInterruptsHeld(const std::function<void()>& step);

}  // namespace platform

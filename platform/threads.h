// Detached worker threads.
//
// StartDetachedThread runs `routine` on a new thread that nobody joins or
// waits for; it returns as soon as the thread is started, true, or false when
// the system could not start one (the routine then does not run). Any thread
// may call it.
#pragma once

#include <functional>

namespace platform {

bool StartDetachedThread(std::function<void()> routine);

}  // namespace platform

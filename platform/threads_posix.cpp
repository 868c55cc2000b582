/*
 * Starts the routine on a std::thread and detaches it, turning a thread that cannot start into
 * false.
 */
#include "platform/threads.h"

#include <system_error>
#include <thread>

namespace platform {

bool StartDetachedThread(std::function<void()> routine) {
  try {
    std::thread(std::move(routine)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace platform

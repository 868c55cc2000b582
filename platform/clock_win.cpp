/*
 * Both clocks map straight onto GetTickCount and GetLocalTime.
 */
#include <windows.h>

#include "platform/clock.h"

namespace platform {

std::uint32_t TickCount() { return GetTickCount(); }

LocalDateTime Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace platform

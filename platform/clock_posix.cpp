/*
 * The tick count comes from the monotonic clock and local time from the reentrant localtime_r.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

std::uint32_t TickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Computed in 64 bits, then cut to 32, so it wraps.
  return static_cast<std::uint32_t>(now.tv_sec * 1000ull + now.tv_nsec / 1000000);
}

LocalDateTime Now() {
  const time_t seconds = time(nullptr);
  tm local;
  localtime_r(&seconds, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace platform

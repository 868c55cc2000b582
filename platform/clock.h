// The system's clocks: a millisecond tick count and the local date and time.
// Any thread.
#pragma once

#include <cstdint>

namespace platform {

struct LocalDateTime {
  int year, month, day, hour, minute, second;  // month 1-12, hour 0-23
};

// Milliseconds since some fixed point (the system's start); wraps at 2^32.
std::uint32_t TickCount();
LocalDateTime Now();

}  // namespace platform

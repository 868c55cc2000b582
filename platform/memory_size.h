// How much memory the machine has, for a default budget of memory.
// Any thread; 0 when the system does not say.
#pragma once

#include <cstdint>

namespace platform {

uint64_t PhysicalMemoryBytes();

}  // namespace platform

// How much memory the machine has and this process may take, for a default
// budget of memory.
//
// Threads: any. Failure: 0 when the system does not say (or sets no limit).
#pragma once

#include <cstdint>

namespace platform {

// The machine's physical memory.
uint64_t PhysicalMemoryBytes();

// The memory this process may address at most, where a limit is set on it
// (POSIX: the lower of RLIMIT_AS and RLIMIT_DATA; Windows: the user part of
// the address space, which is what bounds a 32-bit program).
uint64_t ProcessMemoryLimitBytes();

}  // namespace platform

/*
 * Physical memory comes from sysconf, and the process's limit from getrlimit's soft limits.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "platform/memory_size.h"

namespace platform {

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) : 0;
}

uint64_t ProcessMemoryLimitBytes() {
  uint64_t lowest = 0;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    // 0 means none found yet: the first finite limit is taken, and later ones only if lower;
    // unlimited or unreadable ones are skipped.
    lowest = lowest == 0 ? uint64_t(limit.rlim_cur) : std::min(lowest, uint64_t(limit.rlim_cur));
  }
  return lowest;
}

}  // namespace platform

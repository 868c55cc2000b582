/*
 * Gives back whole pages with madvise(MADV_DONTNEED), which drops their contents while the mapping
 * stays.
 */
#include "platform/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

char* ReleasePages(char* begin, char* end) {
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  // begin rounds up and end rounds down: with 4096-byte pages, [4100, 12300) releases [8192,
  // 12288).
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
  const uintptr_t last = reinterpret_cast<uintptr_t>(end) / page * page;
  if (last <= first) return begin;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  return reinterpret_cast<char*>(last);
}

}  // namespace platform

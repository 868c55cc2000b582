// MEM_RESET tells the system that the pages' contents are of no further
// interest: it may drop them instead of writing them to the paging file,
// while the pages stay committed and usable.
#include <windows.h>

#include <cstdint>

#include "platform/memory_pages.h"

namespace platform {

char* ReleasePages(char* begin, char* end) {
  static const uintptr_t page = [] {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return uintptr_t(system.dwPageSize);
  }();
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
  const uintptr_t last = reinterpret_cast<uintptr_t>(end) / page * page;
  if (last <= first) return begin;
  VirtualAlloc(reinterpret_cast<void*>(first), last - first, MEM_RESET, PAGE_NOACCESS);
  return reinterpret_cast<char*>(last);
}

}  // namespace platform

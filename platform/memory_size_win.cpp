/*
 * Both figures come from GlobalMemoryStatusEx, read afresh on each call through Status.
 */
#include <windows.h>

#include "platform/memory_size.h"

namespace platform {
namespace {

bool Status(MEMORYSTATUSEX& status) {
  status = {};
  // GlobalMemoryStatusEx fails unless dwLength holds the structure's size.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) != 0;
}

}  // namespace

uint64_t PhysicalMemoryBytes() {
  MEMORYSTATUSEX status;
  return Status(status) ? uint64_t(status.ullTotalPhys) : 0;
}

uint64_t ProcessMemoryLimitBytes() {
  MEMORYSTATUSEX status;
  return Status(status) ? uint64_t(status.ullTotalVirtual) : 0;
}

}  // namespace platform

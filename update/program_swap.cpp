/*
 * Replaces the running program with a download and starts it, rolling back on failure, all under
 * one process-wide mutex. EndProcessAfterSwap takes the same mutex, so ending the process waits
 * for a swap under way. MoveAside and MoveIntoPlace each try a rename first, then fall back to a
 * stamped backup name or to a copy.
 */
#include "update/program_swap.h"

#include <atomic>
#include <cstdio>

#include "platform/executable.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "update/date_time_format.h"

namespace update {

namespace {

// Added to the tick count so that two calls in the same millisecond start counting from different
// numbers.
std::atomic<std::uint32_t> names_taken{0};

// Moves `program` aside; gives the backup's name, or "" when it stayed.
std::string MoveAside(const std::string& program, const platform::LocalDateTime& now) {
  const std::string backup = program + ".bak";
  // Frees the plain backup name; if the old backup cannot be removed, the rename fails and the
  // stamped name is tried.
  platform::RemoveFile(backup);
  if (platform::RenameFile(program, backup)) return backup;
  const std::string stamped = program + "." + FormatDateTime(now, "_Y_M_D_H_I_S_") + ".bak";
  return platform::RenameFile(program, stamped) ? stamped : "";
}

bool MoveIntoPlace(const std::string& download, const std::string& program) {
  if (platform::RenameFile(download, program)) return true;
  if (!platform::CopyWholeFile(download, program)) return false;
  platform::RemoveFile(download);
  return true;
}

}  // namespace

std::string TemporaryFileName(const std::string& folder) {
  for (std::uint32_t number = platform::TickCount() + names_taken++;; ++number) {
    char name[16];
    // A 32-bit number gives at most 8 hexadecimal digits plus ".tmp", which fits in 16 bytes.
    std::snprintf(name, sizeof name, "%x.tmp", number);
    const std::string path = platform::JoinPath(folder, name);
    if (!platform::FileExists(path)) return path;
  }
}

std::unique_lock<std::mutex> HoldSwapLock() {
  static std::mutex swap;
  return std::unique_lock<std::mutex>(swap);
}

void EndProcessAfterSwap(int code) {
  const std::unique_lock<std::mutex> swap = HoldSwapLock();
  // The lock is never released, so once this thread holds it no swap can start.
  platform::EndProcess(code);
}

bool SwapInProgram(const std::string& download, const std::string& program, const platform::LocalDateTime& now) {
  const std::unique_lock<std::mutex> swap = HoldSwapLock();
  const std::string backup = MoveAside(program, now);
  if (backup.empty()) {
    platform::RemoveFile(download);
    return false;
  }
  if (MoveIntoPlace(download, program)) {
    platform::CopyPermissions(backup, program);
    if (platform::StartProgram(program)) return true;
    // The new program would not start, so it is removed to free the name for the backup.
    platform::RemoveFile(program);
  }
  platform::RemoveFile(download);
  // Puts the old program back under its own name.
  platform::RenameFile(backup, program);
  return false;
}

}  // namespace update

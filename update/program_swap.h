// Putting a downloaded program in the place of the running one.
//
// TemporaryFileName gives a free name in `folder` for the download:
// lower-case hexadecimal digits + ".tmp", counting up from the millisecond
// tick count plus a per-process counter until no such file exists. Only the
// name is chosen.
//
// SwapInProgram moves the program `program` aside, to program + ".bak" or,
// when that name stays taken, to program + "." + FormatDateTime(now,
// "_Y_M_D_H_I_S_") + ".bak", moves `download` into its place (a rename, or a
// copy when renaming fails) with the old program's permission bits, and
// starts it. A program stays runnable under its own name whatever fails: if
// the old one cannot be moved aside nothing is replaced; if the new one
// cannot be put in place or started, the old one is put back. On failure
// the download is removed and the result is false. Any thread. It holds the
// process's swap lock while it works, so that the process cannot end between
// moving the old program aside and putting a program back in its place.
//
// EndProcessAfterSwap ends the process with `code` once a swap under way on
// another thread has finished or been rolled back; no swap starts after it.
#pragma once

#include <mutex>
#include <string>

#include "platform/clock.h"

namespace update {

std::string TemporaryFileName(const std::string& folder);

bool SwapInProgram(const std::string& download, const std::string& program, const platform::LocalDateTime& now);

[[noreturn]] void EndProcessAfterSwap(int code);

// The swap lock itself, for a caller that must not be cut off either.
std::unique_lock<std::mutex> HoldSwapLock();

}  // namespace update

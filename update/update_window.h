// The update window's behaviour: show the log, download the new program,
// put it in place and start it.
//
// OnUpdateWindowCreated writes the update log into the window's box and
// starts a worker running RunUpdate. OnUpdateWindowDestroyed ends the
// process with exit code 0, also in the middle of a download.
//
// RunUpdate (on that worker): InstallUpdate, and when it installed and
// started the new program, ends the process with exit code 0. InstallUpdate
// downloads PendingUpdate().downloadUrl next to the program under a
// temporary name with the window's progress bar, checks the digest when one
// was given, and swaps the download in (program_swap.h). When any of that
// fails, nothing is replaced, the download is gone, the browser is asked to
// open the download address and the window stays until it is closed.
#pragma once

#include "app/toolkit/toolkit.h"

namespace update {

void OnUpdateWindowCreated(toolkit::Toolkit& toolkit);
[[noreturn]] void OnUpdateWindowDestroyed();

bool InstallUpdate(toolkit::Toolkit& toolkit);
void RunUpdate(toolkit::Toolkit& toolkit);

}  // namespace update

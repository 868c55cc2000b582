// The update window's behaviour: show the log, download the new program,
// check that it is a signed release, put it in place and start it.
//
// OnUpdateWindowCreated writes the update log into the window's box and
// starts a worker running RunUpdate. OnUpdateWindowDestroyed ends the
// process with exit code 0, also in the middle of a download, but never in
// the middle of the swap: it waits for a swap under way to finish (or to be
// rolled back), so that a runnable program stays under the program's name.
//
// RunUpdate (on that worker): InstallUpdate, and when it installed and
// started the new program, ends the process with exit code 0. InstallUpdate
// downloads PendingUpdate().downloadUrl next to the program under a
// temporary name with the window's progress bar, and swaps the download in
// (program_swap.h) only when it is a release signed with `releaseKey` (the
// program's own by default) for the offered version and our application key
// (release_signature.h). When any of that fails (no release key in this
// build, a folder the program cannot write in, a failed download, no valid
// signature), nothing is replaced, the download is gone, the browser is
// asked to open the download address and the window stays until it is
// closed.
#pragma once

#include <string_view>

#include "toolkit/toolkit.h"
#include "update/release_key.h"

namespace update {

void OnUpdateWindowCreated(toolkit::Toolkit& toolkit);
[[noreturn]] void OnUpdateWindowDestroyed();

bool InstallUpdate(toolkit::Toolkit& toolkit, std::string_view releaseKey = ReleasePublicKey());
void RunUpdate(toolkit::Toolkit& toolkit);

}  // namespace update

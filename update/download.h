// Downloading the new program with a progress bar.
//
// DownloadToFile downloads `url` into the file `path` on a thread of its
// own while the calling thread waits, asleep, until it ends. When
// `show_progress` is set it first sets the bar's range to 0..1000 and its
// position to 0, and moves the bar as data arrives (ProgressPosition). It
// gives true when the whole body arrived; on any failure the file is gone
// and the result is false. A body announced or grown past `max_bytes` is a
// failure, stopped there: what the server sends is not trusted. So is a
// download that brings no new byte for `silence_limit` (a server that takes
// the connection and never answers): the wait ends there with false and the
// file is removed. The transfer is given the same limit, but a system's stack
// may keep waiting past it; it is then left to end on its own thread, which
// writes nothing more and stops at its next piece.
//
// One download at a time per process. Any thread but the user-interface
// thread, which must stay free to show the progress.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "toolkit/toolkit.h"

namespace update {

// The bound of a program's download: the tool is a few MB.
inline constexpr std::int64_t kMaxProgramBytes = std::int64_t{64} << 20;
// How long a download may bring no new byte.
inline constexpr std::chrono::milliseconds kMaxDownloadSilence{60'000};

bool DownloadToFile(toolkit::Toolkit& toolkit, const std::string& url, const std::string& path,
                    toolkit::ControlId bar, bool show_progress, std::int64_t max_bytes = kMaxProgramBytes,
                    std::chrono::milliseconds silence_limit = kMaxDownloadSilence);

// Thousandths of `total` that `received` makes, truncated; 0 when the total
// is not known (0).
int ProgressPosition(std::int64_t received, std::int64_t total);

}  // namespace update

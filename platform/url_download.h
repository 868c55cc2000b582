// Downloading the body of an address into a file, with progress.
//
// DownloadUrlToFile fetches `url` (following redirects, checking TLS
// certificates) and writes the body to the file at `path`, created or
// replaced. While it runs it calls `progress` with the bytes received so far
// and the total the server announced (0 when it announced none), on the
// calling thread. It blocks until the transfer has ended.
//
// Result: 0 when the whole body arrived; otherwise a non-zero code, and the
// file is removed. Failures are: no connection, an HTTP status of 400 or
// more, an empty body, a body shorter than announced, a body announced or
// grown past `max_bytes` (the transfer stops there), a file that cannot be
// written. The body is the server's newest: never a copy a cache kept of an
// earlier download. Any thread, which needs nothing set up for it (on
// Windows the call has COM on its thread for its own length); downloads on
// different threads are independent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

using DownloadProgress = std::function<void(std::int64_t received, std::int64_t total)>;

int DownloadUrlToFile(const std::string& url, const std::string& path, std::int64_t max_bytes,
                      const DownloadProgress& progress);

}  // namespace platform

// Downloading the body of an address into a file, with progress.
//
// DownloadUrlToFile fetches `url`, an http or https address (following
// redirects, checking TLS certificates), and writes the body to the file at
// `path`, created or replaced. As each piece of the body arrives, before it
// is written, it calls `progress` with the bytes received so far and the
// total the server announced (0 when it announced none), on the calling
// thread; false from it stops the transfer, which then fails. It blocks
// until the transfer has ended.
//
// Result: true when the whole body arrived; otherwise false, and the file is
// removed. Failures are: an address of another kind, no connection, a final
// HTTP status other than 2xx, an empty body, a body shorter than announced,
// a body announced or grown past `max_bytes` (the transfer stops there), a
// server silent for `silence_limit` (as the system's stack counts it), a
// file that cannot be written. Bytes past the announced length are no part
// of the body and are not read. There is no cache: the body is the server's
// newest. Any thread, which needs nothing set up for it; downloads on
// different threads are independent.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

using DownloadProgress = std::function<bool(std::int64_t received, std::int64_t total)>;

bool DownloadUrlToFile(const std::string& url, const std::string& path, std::int64_t max_bytes,
                       std::chrono::milliseconds silence_limit, const DownloadProgress& progress);

}  // namespace platform

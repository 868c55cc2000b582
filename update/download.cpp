#include "update/download.h"

#include <atomic>
#include <thread>

#include "platform/url_download.h"

namespace update {

namespace {

// Shared by the waiting thread and the download thread: kRunning while the
// download runs, then the download facility's result code (0 or positive;
// libcurl's code 1 is a failure, so running cannot be 1).
constexpr int kRunning = -1;

std::atomic<int> download_state{0};

}  // namespace

int ProgressPosition(std::int64_t received, std::int64_t total) {
  if (total == 0) return 0;
  return static_cast<int>(static_cast<double>(received) * 1000 / static_cast<double>(total));
}

bool DownloadToFile(toolkit::Toolkit& toolkit, const std::string& url, const std::string& path,
                    toolkit::ControlId bar, bool show_progress, std::int64_t max_bytes) {
  download_state = kRunning;
  std::thread([&toolkit, url, path, bar, show_progress, max_bytes] {
    if (show_progress) {
      toolkit.SetProgressRange(bar, 0, 1000);
      toolkit.SetProgressPosition(bar, 0);
    }
    int shown = 0;
    const int result = platform::DownloadUrlToFile(url, path, max_bytes, [&](std::int64_t received, std::int64_t total) {
      const int position = ProgressPosition(received, total);
      if (!show_progress || position == shown) return;
      shown = position;
      toolkit.SetProgressPosition(bar, position);
    });
    download_state = result;
    download_state.notify_all();
  }).detach();
  download_state.wait(kRunning);
  return download_state == 0;
}

}  // namespace update

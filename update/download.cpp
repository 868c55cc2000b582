#include "update/download.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/file_system.h"
#include "platform/url_download.h"

namespace update {

namespace {

using Clock = std::chrono::steady_clock;

// What the waiting thread and the download thread share. The download
// thread holds it for as long as it runs, also after the waiting thread has
// given up on it. (A mutex and a condition variable rather than
// std::atomic::wait: the Windows toolchain's atomic wait can miss a notify
// that comes just as the waiter goes to sleep, and then sleeps for ever.)
struct Download {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  bool succeeded = false;      // the download facility's result, once ended
  bool given_up = false;       // the waiting thread returned without it
  std::int64_t received = 0;
  Clock::time_point heard;     // when the last new byte came
};

}  // namespace

int ProgressPosition(std::int64_t received, std::int64_t total) {
  if (total == 0) return 0;
  return static_cast<int>(static_cast<double>(received) * 1000 / static_cast<double>(total));
}

bool DownloadToFile(toolkit::Toolkit& toolkit, const std::string& url, const std::string& path,
                    toolkit::ControlId bar, bool show_progress, std::int64_t max_bytes,
                    std::chrono::milliseconds silence_limit) {
  auto download = std::make_shared<Download>();
  download->heard = Clock::now();
  std::thread([download, &toolkit, url, path, bar, show_progress, max_bytes, silence_limit] {
    if (show_progress) {
      toolkit.SetProgressRange(bar, 0, 1000);
      toolkit.SetProgressPosition(bar, 0);
    }
    int shown = 0;
    const bool succeeded = platform::DownloadUrlToFile(url, path, max_bytes, silence_limit,
                                                       [&](std::int64_t received, std::int64_t total) {
      {
        std::lock_guard lock(download->mutex);
        if (download->given_up) return false;  // nothing more is wanted, nor is the bar ours
        if (received > download->received) {
          download->received = received;
          download->heard = Clock::now();
        }
      }
      const int position = ProgressPosition(received, total);
      if (!show_progress || position == shown) return true;
      shown = position;
      toolkit.SetProgressPosition(bar, position);
      return true;
    });
    std::lock_guard lock(download->mutex);
    download->ended = true;
    download->succeeded = succeeded;
    // A download that ends after the wait gave up is a failure all the same.
    if (download->given_up) platform::RemoveFile(path);
    download->changed.notify_all();
  }).detach();

  std::unique_lock lock(download->mutex);
  while (!download->ended) {
    if (Clock::now() >= download->heard + silence_limit) {
      download->given_up = true;
      platform::RemoveFile(path);  // where the system lets it go while it is written
      return false;
    }
    download->changed.wait_until(lock, download->heard + silence_limit);
  }
  return download->succeeded;
}

}  // namespace update

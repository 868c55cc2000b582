/*
 * Downloads a URL into a file with libcurl and returns a libcurl code, or one of the codes below.
 * The file is opened first. The transfer writes through WriteBody and reports through
 * ReportProgress, which share one Transfer record. Afterwards the close result and the byte count
 * decide success, and the file is deleted on any failure.
 */
#include "platform/url_download.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace platform {

namespace {

// Codes of our own beside libcurl's (which stay below 1000).
constexpr int kEmptyBody = 1001;
constexpr int kCannotCreateFile = 1002;
// A server that sends nothing for this long has gone.
constexpr long kStalledSeconds = 60;

// State shared by both callbacks for one call; `written` counts the bytes actually stored in the
// file.
struct Transfer {
  std::FILE* file;
  const DownloadProgress* progress;
  curl_off_t max_bytes;
  curl_off_t written = 0;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // A piece that would pass the bound is refused whole: with max_bytes 100 and 90 written, a
  // 20-byte piece returns 0, which libcurl treats as a write failure.
  if (transfer->written + curl_off_t(size * count) > transfer->max_bytes) return 0;
  const size_t written = std::fwrite(data, size, count, transfer->file);
  transfer->written += curl_off_t(written * size);
  return written * size;
}

// libcurl passes the download total before the received count; returning 0 lets the transfer go
// on.
int ReportProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (*transfer->progress) (*transfer->progress)(received, total);
  return 0;
}

}  // namespace

int DownloadUrlToFile(const std::string& url, const std::string& path, std::int64_t max_bytes,
                      const DownloadProgress& progress) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return kCannotCreateFile;
  Transfer transfer{file, &progress, static_cast<curl_off_t>(max_bytes)};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  int result = CURLE_FAILED_INIT;
  if (curl) {
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_bytes));
    // A rate below 1 byte per second for kStalledSeconds ends the transfer.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &ReportProgress);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &transfer);
    result = curl_easy_perform(curl.get());
  }
  const bool closed = std::fclose(file) == 0;
  if (result == CURLE_OK && !closed) result = CURLE_WRITE_ERROR;
  // A transfer that succeeded but stored nothing still fails.
  if (result == CURLE_OK && transfer.written == 0) result = kEmptyBody;
  if (result != CURLE_OK) unlink(path.c_str());
  return result;
}

}  // namespace platform

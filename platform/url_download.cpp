// The download is an exchange of the tool's own HTTP stack (web_exchange.h)
// whose body goes into the file as it comes: the bound, the announced length
// and the progress are kept by that exchange, whatever the server sends.
#include "platform/url_download.h"

#include <atomic>
#include <optional>
#include <utility>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/web_exchange.h"

namespace platform {

namespace {

bool Succeeded(const WebExchangeResponse& response) {
  return response.error.empty() && response.status >= 200 && response.status < 300;
}

}  // namespace

bool DownloadUrlToFile(const std::string& url, const std::string& path, std::int64_t max_bytes,
                       std::chrono::milliseconds silence_limit, const DownloadProgress& progress) {
  if (!CheckWebUrl(url).empty()) return false;
  WebExchangeRequest request;
  request.method = "GET";
  request.wire_url = url;
  request.max_body_bytes = max_bytes;
  request.receive_ms = static_cast<int>(silence_limit.count());
  // The file is made with the body's first piece: a server that never
  // answers leaves none.
  std::optional<OutputFile> file;
  std::int64_t received = 0;
  request.body_sink = [&](std::string_view piece, std::int64_t announced) {
    received += static_cast<std::int64_t>(piece.size());
    if (progress && !progress(received, announced)) return false;
    if (!file) {
      std::optional<OutputFile> created = OutputFile::Create(path, nullptr);
      if (!created) return false;
      file.emplace(std::move(*created));
    }
    file->Write(piece);
    return true;
  };
  WebExchangeResponse response;
  const std::atomic<bool> never_cancelled{false};
  RunWebExchange(request, response, never_cancelled);
  const bool written = file && file->Close(nullptr);  // no file: no byte came
  const bool whole = Succeeded(response) && written;
  if (!whole && file) RemoveFile(path);
  return whole;
}

}  // namespace platform

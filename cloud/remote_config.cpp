/*
 * Fetches the service's configuration into a new object, holds the process-wide configuration, and
 * builds this application's lookup keys.
 */
#include "cloud/remote_config.h"

#include "cloud/cloud_settings.h"
#include "text/text_encoding.h"

namespace cloud {

std::unique_ptr<CloudObject> FetchRemoteConfig() {
  CloudObject config;
  bool succeeded = false;
  text::Text errorText;
  const text::ByteArray body = CloudRequest("/config", "GET", "", {}, succeeded, errorText, "", kConfigFetchLimits);
  config.LoadJsonText(text::Utf8BytesToText(std::string_view(reinterpret_cast<const char*>(body.data()), body.size())));
  return config.Clone();
}

std::unique_ptr<CloudObject>& RemoteConfig() {
  // Built on the first call; every later call returns the same holder, which callers may reset or
  // replace.
  static std::unique_ptr<CloudObject> config = std::make_unique<CloudObject>();
  return config;
}

text::Text ConfigKey(std::string_view suffix) { return "params." + Settings().appKey + text::Text(suffix); }

}  // namespace cloud

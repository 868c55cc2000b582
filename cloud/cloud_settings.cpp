/*
 * Keeps the single process-wide CloudSettings as a function-local static, which QXInit fills and
 * ReleaseSettings resets to its defaults. When no server url is given, QXInit falls back to the
 * build's cloud host, resolved to an address on port 1337.
 */
#include "cloud/cloud_settings.h"

#include "platform/host_address.h"
#include "qxtxt/build_config.h"

namespace cloud {

CloudSettings& Settings() {
  static CloudSettings settings;
  return settings;
}

void ReleaseSettings() { Settings() = CloudSettings{}; }

void QXInit(std::string_view applicationId, std::string_view masterKey, std::int32_t version,
            std::string_view appKey, std::string_view serverUrl) {
  CloudSettings& settings = Settings();
  settings.applicationId = applicationId;
  settings.masterKey = masterKey;
  settings.serverUrl = serverUrl.empty() ? ServerUrlOfHost(build_config::kCloudHost) : text::Text(serverUrl);
  settings.version = version;
  settings.appKey = appKey;
}

text::Text ServerUrlOfHost(std::string_view host) {
  return "http://" + platform::ResolveHostAddress(host) + ":1337";
}

}  // namespace cloud

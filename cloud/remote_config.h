// The remote configuration: what the service steers (newest version, how to
// update, the update log, the promotion link, the feedback page).
//
// FetchRemoteConfig asks the service for "/config" once and returns the
// reply as a new CloudObject the caller owns; a failed fetch is not reported
// and gives an object whose lookups all yield their defaults ("", 0, false).
// The exchange is bounded by kConfigFetchLimits, because it runs on the
// user-interface thread while the window starts and the reply comes from a
// service that is not trusted.
//
// RemoteConfig() is the process-wide holder of the configuration: an empty
// object from process start until the start-up replaces it, released at
// process exit. User-interface thread only.
#pragma once

#include <memory>
#include <string_view>

#include "cloud/cloud_object.h"
#include "cloud/cloud_request.h"
#include "text/text.h"

namespace cloud {

// A few seconds at most for a desktop start: a host that never answers costs
// about the receive limit, one that does not exist the resolve and connect
// limits, and one that trickles its reply the whole-exchange limit. The
// configuration is a few KB; a longer reply is refused.
inline constexpr RequestLimits kConfigFetchLimits{RequestTimeouts{2000, 2000, 3000, 3000}, std::int64_t{256} << 10, 5000};

std::unique_ptr<CloudObject> FetchRemoteConfig();

std::unique_ptr<CloudObject>& RemoteConfig();

// The key of this application's value in the configuration:
// "params." + appKey + suffix (".ver", ".down", ".adurl", ...).
text::Text ConfigKey(std::string_view suffix);

}  // namespace cloud

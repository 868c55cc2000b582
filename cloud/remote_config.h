// The remote configuration: what the service steers (newest version, how to
// update, the update log, the promotion link, the feedback page).
//
// FetchRemoteConfig asks the service for "/config" once and returns the
// reply as a new CloudObject the caller owns; a failed fetch is not reported
// and gives an object whose lookups all yield their defaults ("", 0, false).
// The exchange is bounded by kConfigFetchTimeouts, because it runs on the
// user-interface thread while the window starts.
//
// RemoteConfig() is the process-wide holder of the configuration: an empty
// object from process start until the start-up replaces it, released at
// process exit. User-interface thread only.
#pragma once

#include <memory>

#include "cloud/cloud_object.h"
#include "cloud/cloud_request.h"

namespace cloud {

// A few seconds at most for a desktop start: a host that never answers costs
// about the receive limit, one that does not exist the resolve and connect
// limits.
inline constexpr RequestTimeouts kConfigFetchTimeouts{2000, 2000, 3000, 3000};

std::unique_ptr<CloudObject> FetchRemoteConfig();

std::unique_ptr<CloudObject>& RemoteConfig();

}  // namespace cloud

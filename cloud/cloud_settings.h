// The cloud client's settings, one set per process.
//
// Settings() is the process-wide CloudSettings: empty at process start,
// filled by QXInit before the first request, released by ReleaseSettings at
// process exit. There is no lock: QXInit runs before any request, and the
// only other write is CloudRequest's one-time fill of deviceId; a program
// that sent requests from several threads would have to serialise them.
// All texts are code page 936; "" means unset.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace cloud {

struct CloudSettings {
  text::Text applicationId;  // an empty one makes CloudRequest refuse to send
  text::Text masterKey;
  std::int32_t version = 0;
  text::Text appKey;
  text::Text serverUrl;     // no trailing "/"
  text::Text sessionToken;  // nothing in the tool assigns it
  text::Text deviceId;      // filled by the first request
  // The window's requests keep the HTTP client's default, which ignores
  // certificate errors; a program that holds the master key turns the
  // check on.
  bool checkCertificates = false;
};

CloudSettings& Settings();

// Back to the empty settings of process start.
void ReleaseSettings();

// Replaces applicationId, masterKey, serverUrl, version and appKey, leaving
// sessionToken and deviceId as they are. An empty serverUrl means the default
// cloud host (a build setting) on the service port.
void QXInit(std::string_view applicationId, std::string_view masterKey = {}, std::int32_t version = 0,
            std::string_view appKey = {}, std::string_view serverUrl = {});

// "http://" + the first IPv4 address of `host` + ":1337"; with a host that
// does not resolve the host part is empty, and every request to it fails
// with status 0.
text::Text ServerUrlOfHost(std::string_view host);

}  // namespace cloud

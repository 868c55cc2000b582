// The real Parse Server of the tests (scripts/cloud-service), seen from a
// test: its address, its configuration and what it received.
//
// The server runs on 127.0.0.1:1337 with application id "10001"; the CTest
// fixture CloudService starts it before the tests that need it. Each helper
// fails the calling test with a clear message when the server cannot be
// reached.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cloud_test {

inline constexpr char kServiceUrl[] = "http://127.0.0.1:1337";
// The same server with the server's own defaults (fixture
// CloudServiceDefaults): no class creation by clients, no public uploads.
inline constexpr char kDefaultsServiceUrl[] = "http://127.0.0.1:1338";
inline constexpr char kApplicationId[] = "10001";

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order, as spelled
};

// Stops the calling test (ASSERT) unless the server at `url` answers.
void RequireService(std::string_view url = kServiceUrl);

// Sets the configuration's parameters named in `params_json` (a JSON object
// in UTF-8: each member replaces the parameter of that name), with the
// master key. Tests that set the tool's own branch ("qxtxt") leave it empty
// again with ResetServiceConfig, so that other programs starting against
// the service see no update.
void SetServiceConfig(std::string_view params_json);
void ResetServiceConfig();

std::vector<ReceivedRequest> ReceivedRequests();
void ForgetReceivedRequests();

// The master key of the test server (known to the fixture only).
std::string MasterKey();

}  // namespace cloud_test

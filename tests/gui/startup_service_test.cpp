// The tool's start-up conversation with the real service (fixture
// CloudService): one request for the configuration, with the cloud headers.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/cloud/cloud_service.h"
#include "tests/gui/tool_child.h"

namespace {

using namespace cloud_test;

// The configuration is keyed by the same name the child is started under, and the cid header
// checked below carries that name too.
TEST(StartUp, AsksTheServiceForItsConfigurationOnce) {
  RequireService();
  SetServiceConfig(R"({"qxtxt":{"ver":1,"dweb":false,"adtxt":"x","adurl":"http://127.0.0.1/ad"}})");
  // Clears what the service recorded earlier, so the count below holds only the requests this tool
  // run made.
  ForgetReceivedRequests();
  const gui_test::ChildRun run = gui_test::RunToolInChild({});
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 0);
  std::cout << "start-up with the service up: " << run.seconds_to_start << " s\n";
  const auto requests = ReceivedRequests();
  // Exactly one request: the tool asks for its configuration once during start-up.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/config");
  using Header = std::pair<std::string, std::string>;
  std::vector<Header> cloud_headers;
  // Drops Host, Accept, Content-Length and User-Agent, so only the remaining headers, in the order
  // sent, take part in the comparison.
  for (const Header& header : requests[0].headers) {
    if (header.first != "Host" && header.first != "Accept" && header.first != "Content-Length" &&
        header.first != "User-Agent") {
      cloud_headers.push_back(header);
    }
  }
  ASSERT_EQ(cloud_headers.size(), 6u);
  // The uuid header comes last, and only its length, 32 characters, is checked before it is
  // removed and the other five are compared in order.
  EXPECT_EQ(cloud_headers.back().first, "uuid");
  EXPECT_EQ(cloud_headers.back().second.size(), 32u);
  cloud_headers.pop_back();
  EXPECT_EQ(cloud_headers, (std::vector<Header>{{"X-Parse-Application-Id", "10001"},
                                                {"Content-Type", "application/json"},
                                                {"X-Parse-Session-Token", ""},
                                                {"ver", "1"},
                                                {"cid", "qxtxt"}}));
}

}  // namespace

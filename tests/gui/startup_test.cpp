// The tool starts normally, and soon, when the service cannot be reached.
// Each case runs the tool in a network of its own (a new network namespace
// with only the loopback device), so that nothing else on this machine's port
// 1337 can answer; that needs the rights to make one, which the tests have
// when they run as root (as CI does) and are skipped without.
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "tests/gui/tool_child.h"

namespace {

bool CanMakeANetwork() {
  const pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A network with the loopback device up and nothing listening.
void EnterEmptyNetwork() {
  if (unshare(CLONE_NEWNET) != 0) _exit(90);
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
  if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) _exit(91);
  close(fd);
}

// Takes connections on 127.0.0.1:1337 into its backlog and never answers.
void ListenWithoutAnswering() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(1337);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) _exit(92);
}

class StartUpWithoutService : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanMakeANetwork()) GTEST_SKIP() << "no rights to make a network namespace (run as root)";
  }
};

TEST_F(StartUpWithoutService, NothingListening) {
  const gui_test::ChildRun run = gui_test::RunToolInChild(EnterEmptyNetwork);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.promotion_empty) << "without a configuration the links and the help page stay empty";
  EXPECT_TRUE(run.tool_icon);
  std::cout << "start-up with the connection refused: " << run.seconds_to_start << " s\n";
}

TEST_F(StartUpWithoutService, ServerThatNeverAnswers) {
  const gui_test::ChildRun run = gui_test::RunToolInChild([] {
    EnterEmptyNetwork();
    ListenWithoutAnswering();
  });
  ASSERT_TRUE(run.started) << "the window did not start within a minute";
  EXPECT_EQ(run.exit_code, 0);
  std::cout << "start-up with a server that never answers: " << run.seconds_to_start << " s\n";
}

}  // namespace

#include "platform/interrupt_removal.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/file_system.h"

namespace platform {
namespace {

#ifndef _WIN32

// Each case runs in a child process that an interrupt ends; the file it was
// making must be gone then, wherever the interrupt came during the making.
class InterruptRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("qxtxt-interrupt-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  bool Create() {
    std::FILE* file = CreateNewFile(path_);
    if (file) std::fclose(file);
    return file != nullptr;
  }

  std::string path_;
};

TEST_F(InterruptRemoval, AFileKeptIsRemovedAndTheProcessEndsAsTheSignalEndsIt) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          RemovedAtInterrupt removal(path_, [&] { return Create(); });
          std::raise(signal);
        },
        ::testing::KilledBySignal(signal), "")
        << signal;
    EXPECT_FALSE(std::filesystem::exists(path_)) << signal;
  }
}

TEST_F(InterruptRemoval, AnInterruptWhileTheFileIsMadeRemovesItToo) {
  EXPECT_EXIT(
      {
        RemovedAtInterrupt removal(path_, [&] {
          const bool created = Create();
          std::raise(SIGINT);  // on the very thread that makes the file
          return created;
        });
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_FALSE(std::filesystem::exists(path_));

  EXPECT_EXIT(
      {
        // Sent to the process, the interrupt is taken on a thread that has
        // it open, which waits for the file to be made.
        std::atomic<bool> making{false};
        std::thread sender([&] {
          making.wait(false);
          kill(getpid(), SIGINT);
        });
        RemovedAtInterrupt removal(path_, [&] {
          const bool created = Create();
          making = true;
          making.notify_one();
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          return created;
        });
        sender.join();
        std::this_thread::sleep_for(std::chrono::seconds(5));
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(InterruptRemoval, AFileGivenUpOrNotMadeIsNotTouched) {
  EXPECT_EXIT(
      {
        { RemovedAtInterrupt removal(path_, [&] { return Create(); }); }
        std::raise(SIGINT);
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_TRUE(std::filesystem::exists(path_)) << "no longer named: left where it is";

  // Someone else's file at the name: creating fails, and the file stays.
  EXPECT_EXIT(
      {
        RemovedAtInterrupt removal(path_, [&] { return Create(); });
        std::raise(SIGINT);
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_TRUE(std::filesystem::exists(path_));
}

#endif

}  // namespace
}  // namespace platform

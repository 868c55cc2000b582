#include "update/program_swap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr platform::LocalDateTime kNow{2024, 3, 7, 9, 5, 1};

void WriteFile(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms::owner_read |
                                                                                  fs::perms::owner_write) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, perms);
}

#ifdef _WIN32
// A program is started by a name that ends in .exe; Windows keeps no
// permission bits beyond read-only, so a copy has none to receive.
constexpr char kProgramName[] = "qxtxt.exe";
constexpr bool kSystemKeepsPermissionBits = false;
#else
constexpr char kProgramName[] = "qxtxt";
constexpr bool kSystemKeepsPermissionBits = true;
#endif

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WaitFor(const fs::path& path) {
  for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(path);
}

class ProgramSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("qxtxt-swap-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    WriteFile(program(), kOldProgram, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
  // Windows keeps a started program's file until that program has ended.
  void TearDown() override {
    std::error_code still_in_use;
    for (int i = 0; i < 200 && (fs::remove_all(folder_, still_in_use), still_in_use); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  fs::path program() const { return folder_ / kProgramName; }
  fs::path backup(const std::string& middle = "") const { return folder_ / (kProgramName + middle + ".bak"); }
  fs::path download() const { return folder_ / "1a2b.tmp"; }
  // A program that leaves a mark beside itself when it runs.
  static std::string NewProgram() { return ReadFile(QXTXT_MARK_PROGRAM); }
  bool Swap() { return update::SwapInProgram(download().string(), program().string(), kNow); }
  size_t FileCount() const { return std::distance(fs::directory_iterator(folder_), fs::directory_iterator()); }

  static constexpr char kOldProgram[] = "#!/bin/sh\nexit 0\n";
  fs::path folder_;
};

TEST_F(ProgramSwapTest, NewProgramInPlaceOldOneAsBackupAndStarted) {
  WriteFile(backup(), "an earlier backup");
  WriteFile(download(), NewProgram());
  ASSERT_TRUE(Swap());
  EXPECT_EQ(ReadFile(program()), NewProgram());
  EXPECT_EQ(ReadFile(backup()), kOldProgram);
  EXPECT_FALSE(fs::exists(download()));
  if (kSystemKeepsPermissionBits) {
    EXPECT_EQ(fs::status(program()).permissions(), fs::status(backup()).permissions())
        << "the download gets the old program's permission bits";
  }
  EXPECT_TRUE(WaitFor(folder_ / "ran")) << "the new program was started";
}

TEST_F(ProgramSwapTest, BackupInTheWayGivesATimeStampedName) {
  fs::create_directories(backup() / "kept");  // a name that cannot be deleted
  WriteFile(download(), NewProgram());
  ASSERT_TRUE(Swap());
  EXPECT_EQ(ReadFile(backup("._2024_03_07_09_05_01_")), kOldProgram);
  EXPECT_EQ(ReadFile(program()), NewProgram());
  EXPECT_TRUE(fs::is_directory(backup()));
  EXPECT_TRUE(WaitFor(folder_ / "ran"));
}

TEST_F(ProgramSwapTest, OldProgramPutBackWhenTheNewOneCannotBePlacedOrStarted) {
  struct Case {
    const char* name;
    bool write_download;
    std::string download_bytes;
  } cases[] = {
      {"the download is gone, so nothing can be moved into place", false, ""},
      {"the download is no program, so it cannot start", true, std::string("\x7f" "ELF garbage", 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.write_download) WriteFile(download(), c.download_bytes);
    EXPECT_FALSE(Swap());
    EXPECT_EQ(ReadFile(program()), kOldProgram);
    if (kSystemKeepsPermissionBits) {
      EXPECT_EQ(fs::status(program()).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(download()));
    EXPECT_EQ(FileCount(), 1u) << "no backup, no download left beside the program";
  }
}

TEST_F(ProgramSwapTest, NothingReplacedWhenTheProgramCannotBeMovedAside) {
  WriteFile(download(), NewProgram());
  fs::create_directories(backup() / "kept");
  fs::create_directories(backup("._2024_03_07_09_05_01_") / "kept");
  EXPECT_FALSE(Swap());
  EXPECT_EQ(ReadFile(program()), kOldProgram);
  EXPECT_FALSE(fs::exists(download()));
}

// Closing the update window ends the process, but never between moving the
// program aside and putting a program back: an end asked for while a swap
// holds the lock waits for the swap.
TEST(EndProcessAfterSwap, WaitsForASwapUnderWay) {
  // Named the same in the process that checks and in the one that ends (on
  // Windows a new process, with a process id of its own).
  const fs::path mark =
      fs::temp_directory_path() / ("qxtxt-swap-end-" + std::to_string(std::hash<std::string>{}(QXTXT_MARK_PROGRAM)));
  fs::remove(mark);
  EXPECT_EXIT(
      {
        std::atomic<bool> swapping{false};
        std::thread swap([&] {
          const std::unique_lock<std::mutex> lock = update::HoldSwapLock();
          swapping = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          std::ofstream(mark) << "swapped";
        });
        while (!swapping) std::this_thread::yield();
        update::EndProcessAfterSwap(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(mark)) << "the process ended in the middle of the swap";
  fs::remove(mark);
}

TEST(TemporaryFileName, FreeHexNameInTheFolder) {
  const fs::path folder = fs::temp_directory_path();
  const std::string first = update::TemporaryFileName(folder.string());
  const std::string second = update::TemporaryFileName(folder.string());
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    // The folder as given, with its trailing separator (Windows) or without.
    EXPECT_EQ(fs::path(name).parent_path() / "", folder / "") << name;
    EXPECT_TRUE(std::regex_match(fs::path(name).filename().string(), std::regex("[0-9a-f]+\\.tmp"))) << name;
    EXPECT_FALSE(fs::exists(name));
  }
}

}  // namespace

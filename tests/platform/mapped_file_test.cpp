#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("qxtxt-mapped-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
    // Past several of Windows' 64 KB mapping boundaries, and no multiple of a page.
    for (size_t i = 0; content_.size() < 300000; ++i) content_ += "line " + std::to_string(i) + "----field\r\n";
    std::ofstream(path_, std::ios::binary) << content_;
  }
  void TearDown() override { std::filesystem::remove(path_); }

  std::string path_, content_;
};

TEST_F(MappedFileTest, AWindowShowsTheFilesBytesFromAnyOffsetUpToItsEnd) {
  std::optional<MappedFile> file = MappedFile::Open(path_);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), content_.size());
  const size_t size = content_.size();
  const struct {
    uint64_t offset;
    size_t length;
  } windows[] = {{0, size}, {1, 10}, {4095, 2}, {65535, 70000}, {65536, 1}, {200001, size},
                 {size - 1, 5}, {size, 5}, {size + 10, 5}, {0, 0}};
  std::vector<MappedFile::Window> mapped;  // all at once
  for (const auto& window : windows) {
    std::optional<MappedFile::Window> bytes = file->Map(window.offset, window.length);
    ASSERT_TRUE(bytes) << window.offset;
    mapped.push_back(std::move(*bytes));
  }
  EXPECT_FALSE(file->Shortened());
  EXPECT_FALSE(file->Faulted());
  file->Close();
  EXPECT_FALSE(file->Map(0, 10));
  for (size_t i = 0; i < mapped.size(); ++i) {  // the windows outlive the file
    const std::string expected = windows[i].offset < size ? content_.substr(windows[i].offset, windows[i].length) : "";
    EXPECT_EQ(mapped[i].bytes(), expected) << windows[i].offset << "+" << windows[i].length;
  }
}

TEST_F(MappedFileTest, WhatIsNoRegularFileDoesNotOpen) {
  int error = 0;
  EXPECT_FALSE(MappedFile::Open(path_ + ".missing", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(MappedFile::Open(std::filesystem::temp_directory_path().string(), &error));
  EXPECT_NE(error, 0);
  std::ofstream(path_, std::ios::binary | std::ios::trunc).flush();
  std::optional<MappedFile> empty = MappedFile::Open(path_);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Map(0, 100)->bytes(), std::string_view());
}

// Another program cuts the file short while a window is read: on Linux the
// pages past the new end would end the program with a bus error; here they
// read as zeros and Shortened tells. Windows refuses to cut a mapped file.
TEST_F(MappedFileTest, AFileShortenedWhileMappedEndsNothingAndIsTold) {
  std::optional<MappedFile> file = MappedFile::Open(path_);
  ASSERT_TRUE(file);
  std::optional<MappedFile::Window> window = file->Map(0, content_.size());
  ASSERT_TRUE(window);
  std::error_code error;
  std::filesystem::resize_file(path_, 100, error);
#ifndef _WIN32
  ASSERT_FALSE(error) << error.message();
#endif
  const std::string read(window->bytes());  // every page touched
  if (error) {
    EXPECT_EQ(read, content_);
    EXPECT_FALSE(file->Shortened());
    EXPECT_FALSE(file->Faulted());
  } else {
    EXPECT_EQ(read.substr(0, 100), content_.substr(0, 100));
    EXPECT_EQ(read.substr(100), std::string(content_.size() - 100, '\0'));
    EXPECT_TRUE(file->Shortened());
    EXPECT_TRUE(file->Faulted());  // the pages past the new end were replaced
  }
}

#ifndef _WIN32
// The handler takes only the bus errors of its own windows: any other still
// ends the program (by the signal, or through a sanitizer's own handler,
// which the handler passes it on to).
TEST_F(MappedFileTest, OtherBusErrorsStillEndTheProgram) {
  ASSERT_TRUE(MappedFile::Open(path_));  // the handler is in place from here on
  EXPECT_DEATH(
      {
        const int descriptor = ::open(path_.c_str(), O_RDONLY);
        auto* pages = static_cast<volatile char*>(mmap(nullptr, 200000, PROT_READ, MAP_PRIVATE, descriptor, 0));
        if (::truncate(path_.c_str(), 0) == 0) std::printf("%d", pages[150000]);
        std::_Exit(0);
      },
      "");
}
#endif

}  // namespace
}  // namespace platform

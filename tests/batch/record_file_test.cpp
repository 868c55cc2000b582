/*
 * Tests RecordFile, a temporary file of byte records: records are put, Finish ends the writing,
 * Next reads them back in order, and Rewind starts the reading again. The tests check that records
 * of any content and size come back through a small buffer, that Create reports ENOENT for a
 * missing folder, and that a failed write stays as the file's error.
 */
#include "batch/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include "platform/temporary_file.h"

namespace batch {
namespace {

const std::string kFolder = platform::TemporaryFile::DefaultFolder();

std::vector<std::string> Records() {
  std::mt19937 random(7);
  // Empty records, zeros and CR LF are among them, so only a stored length can tell where each
  // record ends.
  std::vector<std::string> records = {"", "a", "\r\n", std::string(5, '\0'), std::string(300, 'x'), ""};
  for (int i = 0; i < 2000; ++i) {
    // Lengths from 0 to 39 of random bytes, with a fixed seed so every run puts the same records.
    std::string record(random() % 40, '\0');
    for (char& c : record) c = char(random());
    records.push_back(record);
  }
  records.push_back(std::string(100000, 'y'));  // far larger than the buffer
  records.push_back("last");
  return records;
}

// Through a buffer of 64 bytes, so that records and their lengths fall across
// its ends.
TEST(RecordFile, GivesTheRecordsBackInOrderAfterEveryRewind) {
  int error = 0;
  std::optional<RecordFile> file = RecordFile::Create(kFolder, 64, &error);
  ASSERT_TRUE(file) << error;
  const std::vector<std::string> records = Records();
  uint64_t bytes = 0;
  for (const std::string& record : records) {
    file->Put(record);
    bytes += record.size();
  }
  ASSERT_TRUE(file->Finish());
  EXPECT_EQ(file->records(), records.size());
  EXPECT_EQ(file->bytes(), bytes);
  // The second pass shows that Rewind gives every record again from the first.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& record : records) {
      std::optional<std::string_view> read = file->Next();
      ASSERT_TRUE(read);
      ASSERT_EQ(*read, record);
    }
    EXPECT_FALSE(file->Next());
    EXPECT_EQ(file->error(), 0);
    ASSERT_TRUE(file->Rewind());
  }
}

TEST(RecordFile, AFolderThatIsNotThereIsAnError) {
  int error = 0;
  EXPECT_FALSE(RecordFile::Create(kFolder + "/no/such/folder", 64, &error));
  EXPECT_EQ(error, ENOENT);
}

// A full disk, as a limit on the size of the files this process writes.
TEST(RecordFile, AWriteThatFailsIsKept) {
#ifdef _WIN32
  GTEST_SKIP() << "no limit on file sizes to set here";
#else
  int error = 0;
  std::optional<RecordFile> file = RecordFile::Create(kFolder, 4096, &error);
  ASSERT_TRUE(file);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old_limit;
  // 10000 bytes is far below the 100000 that 1000 records of 100 bytes need; SIGXFSZ is ignored so
  // that the write fails with EFBIG instead of the signal ending the process.
  limit.rlim_cur = 10000;
  setrlimit(RLIMIT_FSIZE, &limit);
  for (int i = 0; i < 1000; ++i) file->Put(std::string(100, 'z'));
  const bool finished = file->Finish();
  // The old limit and handler come back before any check, so a failed expectation leaves the
  // process as it was.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(finished);
  EXPECT_EQ(file->error(), EFBIG);
  EXPECT_FALSE(file->Next());
#endif
}

}  // namespace
}  // namespace batch

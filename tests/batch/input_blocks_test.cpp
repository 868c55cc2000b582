#include "batch/input_blocks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "jobs/extract_columns.h"
#include "text/text_encoding.h"
#include "toolkit/in_memory_toolkit.h"
#include "toolkit/line_ends.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "platform/code_page.h"

namespace batch {
namespace {

using namespace main_window;

// What the window's extraction (columns 1 and 3) writes for a box's text.
std::string Extracted(const std::string& box_text) {
  toolkit::InMemoryToolkit tk{app::ToolWindows()};
  tk.SetTicked(选择框3, true);
  tk.WriteControlText(编辑框_提取_输入, box_text);
  jobs::ExtractColumns(tk, kExtractionPage);
  return tk.ReadControlText(编辑框_提取_输出);
}

// The box's text of a file, as a dropped file gives it.
std::string BoxText(const std::string& bytes) { return toolkit::WithCrLfLineEnds(text::DecodeTextFile(bytes)); }

std::vector<std::string> AllBlocks(InputBlocks blocks) {
  std::vector<std::string> all;
  while (std::optional<InputBlock> block = blocks.Next()) all.emplace_back(InputBlocks::Box(std::move(*block)).bytes);
  blocks.Finish();
  EXPECT_EQ(blocks.error(), 0);
  return all;
}

class InputBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("qxtxt-blocks-test-" + std::to_string(std::random_device()()));
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // The blocks of a file whose bytes can be taken as they are, and the lines
  // counted on the way; nothing for any other file.
  std::optional<InputBlocks> Stream(const std::string& bytes, size_t block_bytes, uint64_t* lines = nullptr) {
    std::ofstream(path_, std::ios::binary) << bytes;
    if (!ReadsAsBoxText(path_.string(), lines)) return std::nullopt;
    return InputBlocks::OpenFile(path_.string(), block_bytes);
  }

  // Blocks of every size from one byte up to beyond the whole, streamed from
  // a file and cut from the text in memory: together they are the box's
  // text, each ends where the job ends a line, and the job run block by
  // block writes what it writes for the whole.
  void ExpectBlocksAsWhole(const std::string& bytes) {
    const std::string box = BoxText(bytes), extracted = Extracted(box);
    for (size_t block_bytes = 1; block_bytes <= bytes.size() + 1; ++block_bytes) {
      uint64_t lines = 0;
      std::optional<InputBlocks> streamed = Stream(bytes, block_bytes, &lines);
      ASSERT_TRUE(streamed) << bytes;
      EXPECT_EQ(lines, LinesOfText(box));
      for (auto blocks : {AllBlocks(std::move(*streamed)), AllBlocks(InputBlocks(box, block_bytes))}) {
        std::string joined, extracted_in_blocks;
        for (const std::string& block : blocks) {
          EXPECT_FALSE(block.empty());
          joined += block;
          extracted_in_blocks += Extracted(block);
        }
        ASSERT_TRUE(joined == box) << "blocks of " << block_bytes << " bytes of " << bytes;
        ASSERT_TRUE(extracted_in_blocks == extracted) << "blocks of " << block_bytes << " bytes of " << bytes;
      }
    }
  }

  std::filesystem::path path_;
};

// Random lines of GBK and ASCII fields, with every kind of line end, empty
// lines, lead bytes in front of line ends (where no line ends), and lines of
// many blocks.
std::string Awkward(uint32_t seed) {
  const std::vector<std::string> pieces = {platform::Utf8ToCp936("人脸"), "ab", "----", "\x81", "\xD6", "", "x"};
  const char* line_ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
  std::mt19937 random(seed);
  std::string out;
  for (int line = 0; line < 12; ++line) {
    for (int n = int(random() % 9); n > 0; --n) out += pieces[random() % pieces.size()];
    out += line_ends[random() % 5];
  }
  if (random() % 2) out += "tail----" + pieces[random() % pieces.size()];  // no final line end
  return out;
}

TEST_F(InputBlocksTest, BlocksAreTheWholeTextCutWhereTheJobEndsALine) {
  for (const std::string& bytes : {
           std::string(""),
           std::string("a----b----c"),                // no line end at all
           std::string("a----b----c\r\n\r\n\r\n"),    // empty lines at the end
           std::string("1----2----3\r\n4----5----6"),  // CR | LF at some block end
           std::string("1\r2\n3\r\n\r4\n\n5"),         // lone CRs and LFs
           std::string("\xD6\xD0----\xCE\xC4\r\n\xD6\xD0\r\n"),  // characters across block ends
           std::string("k----\x81\r\nk----\x81\n\x81\rk\r\n"),   // a lead byte makes CR or LF a second byte
           std::string("\x81\x81\r\n\x81\r\n\r\n"),
       }) {
    ExpectBlocksAsWhole(bytes);
  }
  for (uint32_t seed = 1; seed <= 12; ++seed) ExpectBlocksAsWhole(Awkward(seed));
}

// Streamed from a file, or loaded whole and taken as it is where it can be:
// the box's text either way.
TEST_F(InputBlocksTest, OnlyFilesThatAreTheBoxsTextAsTheyAreAreTakenAsTheyAre) {
  const std::string gbk = platform::Utf8ToCp936("一----1\r\n");
  const std::string piece(kJudgedBytes, 'a');
  struct Case {
    std::string bytes;
    bool streamed;
  } cases[] = {
      {gbk, true},
      {"ascii\r\n", true},
      {piece + piece + "z", true},
      {"\xEF\xBB\xBF" "a\r\n", false},
      {"\xFF\xFE" "a\r\n", false},
      {"\xFE\xFF" "a\r\n", false},
      {std::string("a\0b\r\n", 5), false},                // a zero byte ends the text
      {std::string("a\0\r\0\n\0", 6), false},              // UTF-16 without a mark
      {"\xE4\xB8\x80----1\r\n", false},                    // UTF-8
      {"\xC3\xA9----1\r\n", true},  // two-byte sequences alone are not taken for UTF-8
      {piece + gbk, true},
      {piece.substr(1) + "\xE4\xB8\x80", false},  // a UTF-8 sequence across the first piece's end
      {piece.substr(2) + "\xE4\xB8\x80", false},
      {piece.substr(3) + "\xE4\xB8\x80", false},
      {piece.substr(1) + "\xC3\xA9" + gbk, true},  // a two-byte one, then code page 936
      {"a\nb\rc", true},                             // line ends other than CR LF
      {"a\r\nb\r", true},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(BoxTextOfFile(c.bytes) == BoxText(c.bytes)) << c.bytes.substr(0, 20);
    std::optional<InputBlocks> streamed = Stream(c.bytes, 1 << 16);
    EXPECT_EQ(streamed.has_value(), c.streamed) << c.bytes.substr(0, 20);
    if (!streamed) continue;
    std::string joined;
    for (const std::string& block : AllBlocks(std::move(*streamed))) joined += block;
    EXPECT_TRUE(joined == BoxText(c.bytes)) << c.bytes.substr(0, 20);
  }
  EXPECT_FALSE(ReadsAsBoxText((path_ / "missing").string(), nullptr));
  EXPECT_FALSE(InputBlocks::OpenFile((path_ / "missing").string(), 1 << 16));
}

// Another program cuts the file short while its blocks are read: what it
// lost reads as zeros, without a crash, and the reader learns that the file
// was cut short; or that pages could not be read, when the file has grown
// back to its size by the time it asks (as a device that fails a read would
// leave it). Windows refuses to cut a file that is being read so.
TEST_F(InputBlocksTest, AFileCutShortWhileItIsReadIsToldAndEndsNothing) {
  std::string bytes;
  for (int i = 0; bytes.size() < (size_t(1) << 20); ++i) bytes += "line----" + std::to_string(i) + "\r\n";
  for (const bool grown_back : {false, true}) {
    std::optional<InputBlocks> blocks = Stream(bytes, 1 << 16);
    ASSERT_TRUE(blocks);
    const InputBlock first = blocks->Next().value();  // mapped, and held while the file is cut
    std::error_code refused;
    std::filesystem::resize_file(path_, 100000, refused);
    std::string read(first.bytes);
    while (std::optional<InputBlock> block = blocks->Next()) read += block->bytes;
    if (grown_back && !refused) std::filesystem::resize_file(path_, bytes.size());
    EXPECT_EQ(read.size(), bytes.size());
    EXPECT_EQ(blocks->Damaged(), !refused);
    blocks->Finish();
    if (refused) {
      EXPECT_EQ(blocks->error(), 0);
      EXPECT_TRUE(read == bytes);
      continue;
    }
    EXPECT_EQ(blocks->error(), grown_back ? EIO : InputBlocks::kCutShort);
    EXPECT_TRUE(read.starts_with(bytes.substr(0, 100000)));
    EXPECT_EQ(read.find_first_not_of('\0', 100000), std::string::npos);
    if (!grown_back) {
      EXPECT_EQ(ReadFailure(blocks->error()), "it was cut short while it was read");
    }
  }
}

}  // namespace
}  // namespace batch

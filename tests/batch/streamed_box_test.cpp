/*
 * Checks that StreamedBox writes a job's output to a file, or holds it in memory, byte for byte as
 * the window's output box would hold it, after conversion to the chosen OutputForm. InWindow
 * builds the reference by appending the same pieces to an in-memory toolkit's edit control, and
 * InForm converts that text to the output form. Stream and Held feed the pieces through a box with
 * a file and a box without one. The first test crosses both inputs, all four forms, six buffer
 * sizes and both threading modes; the second checks that writes start before Finish.
 */
#include "batch/streamed_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "toolkit/in_memory_toolkit.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace batch {
namespace {

using main_window::编辑框_提取_输出;

// What the window's output box holds after the job appended `pieces`.
std::string InWindow(const std::vector<std::string>& pieces) {
  // The reference is whatever this toolkit's own edit control makes of the appended text, so the
  // streamed bytes are compared against the control's real behaviour.
  toolkit::InMemoryToolkit tk{app::ToolWindows()};
  // Cleared first, matching the box.Replace("") that Stream and Held issue before appending.
  tk.WriteControlText(编辑框_提取_输出, "");
  for (const std::string& piece : pieces) tk.AppendEditText(编辑框_提取_输出, piece);
  return tk.ReadControlText(编辑框_提取_输出);
}

// Decodes code page 936 to UTF-8 first when form.utf8 is set, then reduces each CR LF to LF when
// form.lf is set; a lone CR is kept.
std::string InForm(std::string box, OutputForm form) {
  if (form.utf8) box = platform::Cp936ToUtf8(box);
  if (form.lf) {
    // Erasing at `at` removes the CR, and ++at then steps past the LF that slid into its place:
    // "a\r\n\r\n" finds 1, becomes "a\n\r\n", resumes at 2, finds 2 and ends as "a\n\n".
    for (size_t at = 0; (at = box.find("\r\n", at)) != std::string::npos; ++at) box.erase(at, 1);
  }
  return box;
}

// The file's bytes as read back, and the last line count the write listener reported.
struct Streamed {
  std::string bytes;
  uint64_t lines_reported = 0;
};

Streamed Stream(const std::vector<std::string>& pieces, OutputForm form, size_t buffer_bytes, bool own_thread) {
  // Every call creates, reads and removes this same path, so calls must not overlap.
  const std::string path = (std::filesystem::temp_directory_path() / "qxtxt-streamed-box-test").string();
  int error = 0;
  std::optional<platform::OutputFile> file = platform::OutputFile::Create(path, &error);
  Streamed streamed;
  {
    // The box lives in this inner scope, so it is destroyed before the file is closed and read
    // back.
    StreamedBox box(*file, form, buffer_bytes);
    if (own_thread) box.WriteOnOwnThread();
    // Each report overwrites the last, so lines_reported ends as the final count.
    box.SetWriteListener([&](uint64_t lines) { streamed.lines_reported = lines; });
    box.Replace("");
    for (const std::string& piece : pieces) box.Append(piece);
    box.Finish();
  }
  EXPECT_TRUE(file->Close(&error));
  // An unreadable file reads as empty text, which then fails the comparison instead of throwing.
  streamed.bytes = platform::ReadWholeFile(path).value_or("");
  std::filesystem::remove(path);
  return streamed;
}

// The same through a box without a file, which holds what it would write.
std::string Held(const std::vector<std::string>& pieces, OutputForm form, size_t buffer_bytes) {
  // Constructed without a file; TakeHeld hands back what it would have written.
  StreamedBox box(form, buffer_bytes);
  box.Replace("");
  for (const std::string& piece : pieces) box.Append(piece);
  box.Finish();
  return box.TakeHeld();
}

// Pieces with every kind of line end, CR LF cut between pieces, Chinese
// characters, and bytes the converter cannot decode (a lone lead byte, a
// lead byte before a CR, 0xFF) or decodes as one byte (0x80).
std::vector<std::string> MixedPieces(size_t count) {
  const std::vector<std::string> tokens = {
      "a", "----", "12", "\r\n", "\r", "\n", "\xD6\xD0", "\xCE\xC4\xB1\xBE", "\x81", "\x81\r", "\x80", "\xFF", "\xA1\x7F", "x\r",
  };
  // A fixed seed makes the same pieces on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::vector<std::string> pieces(count);
  for (std::string& piece : pieces) {
    // n starts at 0 to 3 and counts down to 0 inclusive, so each piece gets 1 to 4 tokens.
    for (int n = int(random() % 4); n >= 0; --n) piece += tokens[random() % tokens.size()];
  }
  return pieces;
}

TEST(StreamedBox, WritesWhatTheWindowsBoxHoldsWhereverTheBufferIsCut) {
  // A long run of Chinese characters has no place to cut until its line ends.
  std::vector<std::string> long_line(2000, "\xD6\xD0\xCE");
  long_line.push_back("\xC4\r\n\xD6\xD0");
  for (const std::vector<std::string>& pieces : {MixedPieces(3000), long_line}) {
    const std::string box = InWindow(pieces);
    // The listener must report this count of LF bytes in the window text; reducing CR LF to LF
    // keeps every LF, so the count is the same in all four forms.
    const uint64_t lines = uint64_t(std::count(box.begin(), box.end(), '\n'));
    for (OutputForm form : {OutputForm{false, false}, OutputForm{true, false}, OutputForm{false, true},
                            OutputForm{true, true}}) {
      // A 1-byte buffer forces a cut almost everywhere, while 1 << 20 (1048576 bytes) is larger
      // than either input.
      for (size_t buffer_bytes : {1, 2, 3, 7, 64, 1 << 20}) {
        for (bool own_thread : {false, true}) {
          Streamed streamed = Stream(pieces, form, buffer_bytes, own_thread);
          EXPECT_EQ(streamed.bytes, InForm(box, form)) << "utf8 " << form.utf8 << " lf " << form.lf << " buffer "
                                                       << buffer_bytes << " own thread " << own_thread;
          EXPECT_EQ(streamed.lines_reported, lines);
        }
        // The held box is checked once per buffer size, with no thread to choose.
        EXPECT_EQ(Held(pieces, form, buffer_bytes), InForm(box, form)) << "held, buffer " << buffer_bytes;
      }
    }
  }
}

TEST(StreamedBox, WritesWhileTheJobAppendsNotOnlyAtTheEnd) {
  const std::string path = (std::filesystem::temp_directory_path() / "qxtxt-streamed-box-early").string();
  int error = 0;
  std::optional<platform::OutputFile> file = platform::OutputFile::Create(path, &error);
  // A 16-byte buffer against 100 lines of 6 bytes means the buffer fills many times during the
  // appends.
  StreamedBox box(*file, {.utf8 = true}, 16);
  std::vector<uint64_t> writes;
  box.SetWriteListener([&](uint64_t lines) { writes.push_back(lines); });
  for (int i = 0; i < 100; ++i) box.Append("line\r\n");
  // More than 10 reports before Finish shows the box writes while the job appends.
  EXPECT_GT(writes.size(), 10u);  // before Finish
  box.Finish();
  EXPECT_TRUE(file->Close(&error));
  // The final report is the total of 100 lines.
  EXPECT_EQ(writes.back(), 100u);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace batch

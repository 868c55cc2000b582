// qxtxt-batch as its users run it: a child process on files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

#include "app/commands.h"
#include "jobs/extract_columns.h"
#include "jobs/merge_texts.h"
#include "toolkit/in_memory_toolkit.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "tests/batch/run_program.h"

namespace {

using namespace main_window;
using batch_test::ProgramRun;
using batch_test::RunProgram;

std::string Gbk(const char* utf8) { return platform::Utf8ToCp936(utf8); }

// The window's settings for one run, set by hand below (not through the
// program's own code), so that a wrong tag or radio button shows.
struct Settings {
  std::vector<int> ticks;  // check box tags, 1 to 30
  bool text1_first = false;
  std::string old_separator = "----", new_separator = "----";  // code page 936
};

void SetWindow(toolkit::InMemoryToolkit& tk, const Settings& s, toolkit::ControlId old_box, toolkit::ControlId new_box) {
  for (int tag = 1; tag <= 30; ++tag) {
    bool on = std::find(s.ticks.begin(), s.ticks.end(), tag) != s.ticks.end();
    tk.SetTicked(tk.FindControlByTag(main_window::kWindow, tag).control, on);
  }
  tk.SetTicked(s.text1_first ? 单选框1 : 单选框2, true);
  tk.WriteControlText(old_box, s.old_separator);
  tk.WriteControlText(new_box, s.new_separator);
}

// What the window's output box shows after the job ran with these inputs.
std::string WindowExtract(const std::string& input, const Settings& s) {
  toolkit::InMemoryToolkit tk{app::ToolWindows()};
  SetWindow(tk, s, 编辑框_提取_分隔符旧, 编辑框_提取_分隔符新);
  tk.WriteControlText(编辑框_提取_输入, input);
  jobs::ExtractColumns(tk, kExtractionPage);
  return tk.ReadControlText(编辑框_提取_输出);
}

std::string WindowMerge(const std::string& text1, const std::string& text2, const Settings& s) {
  toolkit::InMemoryToolkit tk{app::ToolWindows()};
  SetWindow(tk, s, 编辑框_提取_分隔符旧1, 编辑框_提取_分隔符新1);
  tk.WriteControlText(编辑框_合并_输入1, text1);
  tk.WriteControlText(编辑框_合并_输入2, text2);
  jobs::MergeTexts(tk, kMergePage);
  return tk.ReadControlText(编辑框_合并_输出1);
}

// A column list for the command line: the ticked tags from `first_tag` on.
std::string List(const Settings& s, int first_tag) {
  std::string list;
  for (int tag : s.ticks) {
    if (tag < first_tag || tag > first_tag + 9) continue;
    if (!list.empty()) list += ",";
    list += std::to_string(tag - first_tag + 1);
  }
  return list;
}

std::vector<std::string> SeparatorArgs(const Settings& s) {
  return {"--old-separator=" + platform::Cp936ToUtf8(s.old_separator),
          "--new-separator=" + platform::Cp936ToUtf8(s.new_separator)};
}

class BatchProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qxtxt-batch-test-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the program; the output goes to a file, which is returned in
  // `run.output` (standard output must then stay empty).
  ProgramRun Batch(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), QXTXT_BATCH_PROGRAM);
    std::string out = Path("out.txt");
    args.insert(args.begin() + 2, {"-o", out});
    ProgramRun run = RunProgram(args, input);
    EXPECT_EQ(run.output, "") << "standard output with -o";
    run.output = platform::ReadWholeFile(out).value_or("<no output file>");
    std::filesystem::remove(out);
    return run;
  }

  ProgramRun Extract(const std::string& input, const Settings& s, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"extract", "--columns", List(s, 1)};
    for (auto& arg : SeparatorArgs(s)) args.push_back(arg);
    for (auto& arg : extra) args.push_back(arg);
    args.push_back(File("input.txt", input));
    return Batch(args);
  }

  ProgramRun Merge(const std::string& text1, const std::string& text2, const Settings& s,
                   std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"merge", "--columns1", List(s, 11), "--columns2", List(s, 21),
                                     s.text1_first ? "--text1-first" : "--text2-first"};
    for (auto& arg : SeparatorArgs(s)) args.push_back(arg);
    for (auto& arg : extra) args.push_back(arg);
    args.push_back(File("text1.txt", text1));
    args.push_back(File("text2.txt", text2));
    return Batch(args);
  }

  std::filesystem::path dir_;
};

// Records of `fields` GBK and ASCII fields, with empty lines, short lines
// and lines ended by CR LF, LF or CR, and keys from a small range so that
// some repeat.
std::string Generated(size_t lines, int fields, uint32_t seed) {
  const std::vector<std::string> words = {Gbk("人脸"), Gbk("违规业务"), "alpha", "13800138000", "", "\x80"};
  const char* line_ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
  std::mt19937 random(seed);
  std::string out;
  for (size_t i = 0; i < lines; ++i) {
    if (random() % 17 == 0) {
      out += "\r\n";
      continue;
    }
    out += std::to_string(random() % (lines / 2 + 1));
    for (int f = int(random() % fields); f > 0; --f) out += "----" + words[random() % words.size()];
    out += line_ends[random() % 5];
  }
  return out;
}

TEST_F(BatchProgram, ExtractGivesWhatTheWindowShows) {
  const std::string big = Generated(60000, 12, 3);  // over a megabyte: written in several pieces
  struct Case {
    std::string input;
    Settings settings;
  } cases[] = {
      {app::ExtractionSample(), {{1, 5, 7}}},
      {app::ExtractionSample(), {{}}},
      {Generated(500, 12, 1), {{1}}},
      {Generated(500, 12, 2), {{2, 3, 10}}},
      {Generated(500, 4, 4), {{1, 2, 3}, false, "----", Gbk("，")}},
      {"a|b|c\nd||f\r\n\r\n|x", {{1, 3}, false, "|", ""}},
      {"a----b", {{1, 2}, false, "", "----"}},
      {"", {{1}}},
      {big, {{1, 4, 6}}},
  };
  for (const Case& c : cases) {
    ProgramRun run = Extract(c.input, c.settings);
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(run.error, "");
    EXPECT_TRUE(run.output == WindowExtract(c.input, c.settings)) << c.input.substr(0, 60);
  }
}

TEST_F(BatchProgram, MergeGivesWhatTheWindowShows) {
  struct Case {
    std::string text1, text2;
    Settings settings;
  } cases[] = {
      {app::MergeSample1(), app::MergeSample2(), {{11, 22, 23, 24}}},
      {app::MergeSample1(), app::MergeSample2(), {{11, 12, 14, 24}, true}},
      {app::MergeSample1(), app::MergeSample2(), {{12, 13, 22}, false}},  // no text-1 key: no text-2 columns
      {app::MergeSample1(), app::MergeSample2(), {{12, 13, 22}, true}},
      {Generated(800, 6, 5), Generated(800, 6, 6), {{11, 13, 22, 23, 24}}},  // duplicate keys: the later wins
      {Generated(800, 6, 7), Generated(800, 6, 8), {{11, 12, 25, 30}, true, "----", "\t"}},
      {"k\r\n\r\n----k\r\nk----1", "k----a----b\r\nk\r\n----z", {{11, 12, 22, 23}, true}},  // empty keys
      {"", app::MergeSample2(), {{11, 22}}},
      {"a|1\r\nb|2", "a|x|y\r\nb|z", {{11, 12, 22, 23}, false, "|", "|"}},
  };
  for (const Case& c : cases) {
    ProgramRun run = Merge(c.text1, c.text2, c.settings);
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_TRUE(run.output == WindowMerge(c.text1, c.text2, c.settings)) << c.text1.substr(0, 60);
  }
}

// Lines "k----<n>----<n>" for n from 0: a key that no spreading divides.
std::string OneKeyRepeated(int lines) {
  std::string text;
  for (int n = 0; n < lines; ++n) text += "k----" + std::to_string(n) + "----" + std::to_string(n) + "\r\n";
  return text;
}

// A text 2 beyond --memory goes through temporary files part by part (and a
// part still too large is spread again, here down to the deepest level):
// the output is still the window's, and no file stays behind.
TEST_F(BatchProgram, AMergeBeyondItsMemoryGivesWhatTheWindowShows) {
  const std::string folder = Path("temporary");
  std::filesystem::create_directory(folder);
  struct Case {
    std::string text1, text2;
    Settings settings;
    std::string memory;
  } cases[] = {
      {Generated(3000, 6, 21), Generated(3000, 6, 22), {{11, 13, 22, 23, 24}}, "64K"},
      {"k\r\nz\r\nk----2", OneKeyRepeated(20000) + "z----1", {{11, 12, 22}}, "16K"},  // one key fills text 2
      {Generated(3000, 6, 23), Generated(3000, 6, 24), {{11, 12, 25, 30}, true, "----", "\t"}, "2K"},
      {Generated(3000, 6, 25) + "1----\x80", Generated(3000, 6, 26) + "1----x\x81", {{11, 12, 22}}, "16K"},  // lead bytes last
      {Generated(70000, 4, 27), Generated(70000, 4, 28), {{11, 12, 22, 24}, true}, "1M"},  // text 1 in several blocks
      {"k\r\n\r\n----k\r\nk----1", "k----a----b\r\nk\r\n----z", {{11, 12, 22, 23}, true}, "1"},  // empty keys
      {"a|1\r\nb|2", "a|x|y\r\nb|z", {{11, 12, 22, 23}, false, "|", "|"}, "1"},
      {"", app::MergeSample2(), {{11, 22}}, "1"},
  };
  for (const Case& c : cases) {
    ProgramRun run = Merge(c.text1, c.text2, c.settings, {"--memory", c.memory, "--temporary-folder", folder});
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(run.error, "");
    EXPECT_TRUE(run.output == WindowMerge(c.text1, c.text2, c.settings)) << c.text1.substr(0, 60);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
}

// Temporary files that cannot be written (a folder that is not there, a
// full disk, here a limit on the size of the files the program may write)
// end the merge before any output, with the reason.
TEST_F(BatchProgram, TemporaryFilesThatCannotBeWrittenAreAnError) {
  const std::string text1 = File("text1.txt", Generated(20000, 6, 31)), text2 = File("text2.txt", Generated(20000, 6, 32));
  const std::string missing = Path("no/such/folder");
  ProgramRun run = Batch({"merge", "-m", "64K", "-T", missing, text1, text2});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.error.find("cannot write temporary files in '" + missing + "': No such file or directory"),
            std::string::npos)
      << run.error;
  EXPECT_EQ(run.output, "<no output file>");
#ifndef _WIN32
  for (const std::string& output : {std::string("-"), Path("out.txt")}) {
    run = RunProgram({"/bin/bash", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$@\"", "bash", QXTXT_BATCH_PROGRAM,
                      "merge", "-m", "1M", "-T", dir_.string(), "-o", output, text1, text2});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.error.find("cannot write temporary files in '" + dir_.string() + "': File too large"),
              std::string::npos)
        << run.error;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2) << "only text1 and text2";
  }
#endif
}

// Interrupted while it writes its output (Ctrl+C), a merge leaves neither
// its temporary files nor the output it had begun, and ends as the
// interrupt ends a program.
TEST_F(BatchProgram, AnInterruptedMergeLeavesNoFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "no interrupt to send a child here";
#else
  const std::string text1 = File("text1.txt", Generated(400000, 6, 33)), text2 = File("text2.txt", Generated(400000, 6, 34));
  const std::string folder = Path("temporary"), out = Path("out.txt");
  std::filesystem::create_directory(folder);
  // (With job control, as in a terminal: else a shell starts a program in
  // the background with interrupts ignored.)
  const char* script =
      "set -m; \"$@\" & child=$!; "
      "until compgen -G \"$OUT.*.tmp\" >/dev/null || ((SECONDS > 20)); do :; done; "
      "kill -INT $child; wait $child; echo $?";
  const ProgramRun run = RunProgram({"/usr/bin/env", "OUT=" + out, "/bin/bash", "-c", script, "bash",
                                     QXTXT_BATCH_PROGRAM, "merge", "-m", "4M", "-T", folder, "-o", out, text1, text2});
  EXPECT_EQ(run.output, "130\n") << "ended by the interrupt";
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3) << "only text1, text2 and the folder";
#endif
}

// A large extraction runs in blocks of 4 MB, two at a time, cut at line
// ends; around the first block's end here stand CR LFs whose CR is the
// second byte of a character, where no line ends.
std::string LargeWithFalseLineEndsAtTheFirstBlockEnd() {
  std::string middle;
  for (int i = 0; i < 5000; ++i) middle += "k" + std::to_string(i) + "----\x80\r\n";
  const size_t head_bytes = (size_t(4) << 20) - middle.size() / 2;
  std::string head;
  for (uint32_t seed = 5; head.size() < head_bytes; ++seed) head += Generated(100000, 6, seed);
  head.resize(head_bytes);
  return head + middle + Generated(100000, 6, 7);
}

TEST_F(BatchProgram, ALargeExtractionInBlocksGivesWhatTheWindowShows) {
  const std::string input = LargeWithFalseLineEndsAtTheFirstBlockEnd();
  ASSERT_GT(input.size(), size_t(4) << 20);
  const Settings settings{{1, 2, 6}, false, "----", "|"};
  const std::string window = WindowExtract(input, settings);
  EXPECT_TRUE(Extract(input, settings).output == window);
  std::string lf = window;
  std::erase(lf, '\r');  // every CR of a box begins a CR LF
  EXPECT_TRUE(Extract(input, settings, {"--utf8", "--lf"}).output == platform::Cp936ToUtf8(lf));
}

TEST_F(BatchProgram, Utf8AndLfFormsOfTheWindowsText) {
  const std::string input = Generated(20000, 8, 9);  // several write pieces
  const Settings settings{{1, 2, 3}};
  const std::string window = WindowExtract(input, settings);
  std::string lf = window;
  for (size_t at = 0; (at = lf.find("\r\n", at)) != std::string::npos; ++at) lf.erase(at, 1);
  EXPECT_TRUE(Extract(input, settings, {"--utf8"}).output == platform::Cp936ToUtf8(window));
  EXPECT_TRUE(Extract(input, settings, {"--lf"}).output == lf);
  EXPECT_TRUE(Extract(input, settings, {"--utf8", "--lf"}).output == platform::Cp936ToUtf8(lf));
}

TEST_F(BatchProgram, InputFilesAreDecodedAsDroppedFiles) {
  const std::string utf8 = "一----1----甲\r\n二----2----乙\r\n";
  const std::string gbk = Gbk(utf8.c_str());
  std::u16string units = platform::Cp936ToUtf16(gbk);
  std::string le, be;
  for (char16_t unit : units) {
    le += {char(unit & 0xFF), char(unit >> 8)};
    be += {char(unit >> 8), char(unit & 0xFF)};
  }
  const std::string expected = Gbk("一----甲\r\n二----乙\r\n");
  const std::string after_zero("\0zz----zz\r\n", 11);  // a zero byte ends the text, as in the window
  for (const std::string& bytes :
       {gbk, gbk + after_zero, utf8, "\xEF\xBB\xBF" + utf8, "\xFF\xFE" + le, "\xFE\xFF" + be, le}) {
    ProgramRun run = Batch({"extract", "-c", "1,3", File("input.txt", bytes)});
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(run.output, expected) << bytes;
    ProgramRun piped = Batch({"extract", "-c", "1,3", "-"}, bytes);
    EXPECT_EQ(piped.output, expected) << bytes;
  }
  // Standard input as either text of a merge.
  EXPECT_EQ(Batch({"merge", "-", File("text2.txt", "1----x----y\r\n")}, "1\r\n2\r\n").output, "1----x----y\r\n2\r\n");
  EXPECT_EQ(Batch({"merge", File("text1.txt", "1\r\n"), "-"}, "1----x\r\n").output, "1----x\r\n");
}

// A UTF-8 or UTF-16 input written out in UTF-8 keeps every character, those
// code page 936 lacks included (before, they came out as '?' without a
// word); where the code page holds every character, the output is the
// window's.
TEST_F(BatchProgram, Utf8OutputKeepsEveryCharacterOfUnicodeInputs) {
  const std::string records = "张三----😀笑脸----𠮷野家\r\n😀\r\nå----ß----€😀€1\r\n丙----€ß\r\n";
  std::string le = "\xFF\xFE";
  for (char16_t unit : platform::Utf8ToUtf16(records)) le += {char(unit & 0xFF), char(unit >> 8)};
  for (const std::string& file : {records, "\xEF\xBB\xBF" + records, le}) {
    ProgramRun run = Batch({"extract", "-c", "1,2,3", "--utf8", File("input.txt", file)});
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.output, records);
    EXPECT_EQ(Batch({"extract", "-c", "2", "--utf8", "--lf", File("input.txt", file)}).output,
              "----😀笑脸\n\n----ß\n----€ß\n");
  }
  // Keys that differ only in characters the code page lacks are told apart.
  const std::string text1 = File("text1.txt", "😀k\r\n😁k\r\n𠮷\r\n");
  const std::string text2 = File("text2.txt", "😁k----B\r\n😀k----A----å\r\n𠮷----野家\r\n");
  EXPECT_EQ(Batch({"merge", "-2", "2,3", "--utf8", text1, text2}).output, "😀k----A----å\r\n😁k----B\r\n𠮷----野家\r\n");

  // Characters the code page holds: the window's output, converted.
  const std::string gbk = Generated(3000, 8, 14), gbk2 = Generated(3000, 8, 15);
  const Settings extract{{1, 2, 5}}, merge{{11, 12, 22, 23}, true};
  EXPECT_TRUE(Batch({"extract", "-c", "1,2,5", "--utf8", File("input.txt", platform::Cp936ToUtf8(gbk))}).output ==
              platform::Cp936ToUtf8(WindowExtract(gbk, extract)));
  EXPECT_TRUE(Batch({"merge", "-1", "1,2", "-2", "2,3", "--text1-first", "--utf8",
                     File("text1.txt", platform::Cp936ToUtf8(gbk)), File("text2.txt", platform::Cp936ToUtf8(gbk2))})
                  .output == platform::Cp936ToUtf8(WindowMerge(gbk, gbk2, merge)));
}

// Where characters must be replaced after all, the program says how many.
TEST_F(BatchProgram, ReplacedCharactersAreCounted) {
  const std::string gbk = File("gbk.txt", Gbk("甲----1\r\n"));
  struct Case {
    std::vector<std::string> args;
    std::string output, message;
  } cases[] = {
      {{"extract", "-c", "1,2", File("a.txt", "😀a----𠮷\r\n")},
       Gbk("?a----?\r\n"),
       "'" + Path("a.txt") + "': 2 characters that code page 936 cannot hold became '?' (--utf8 keeps them)\n"},
      {{"merge", "--utf8", File("b.txt", "甲----😀\r\n"), gbk},
       "甲----1\r\n",
       "'" + Path("b.txt") +
           "': 1 character that code page 936 cannot hold became '?' (--utf8 keeps them when every input is UTF-8 or "
           "UTF-16)\n"},
      {{"extract", "--utf8", File("c.txt", "一----\xC3(\r\n")},
       "一\r\n",
       "'" + Path("c.txt") + "': 1 byte that formed no character became U+FFFD\n"},
      {{"extract", "-c", "1,2", "--utf8", File("d.txt", Gbk("乙----") + "\xFFz\r\n")},
       "乙----\xEF\xBF\xBDz\r\n",
       "1 byte that formed no character of code page 936 became U+FFFD\n"},
      {{"extract", "-c", "1,2", "--utf8", File("e.txt", "丙----€ß----1\r\n")}, "丙----€ß\r\n", ""},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Batch(c.args);
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(run.output, c.output) << c.message;
    EXPECT_EQ(run.error, c.message.empty() ? "" : "qxtxt-batch: " + c.message);
  }
}

// A zero byte ends an input's text, as in the window; the program says where.
TEST_F(BatchProgram, AZeroByteThatEndsAnInputIsTold) {
  const std::string gbk = std::string("a----1\r\nb", 9) + std::string("\0c----2\r\n", 10);
  const std::string utf16 = std::string("\xFF\xFE" "a\0\n\0", 6) + std::string("\0\0b\0", 4);
  struct Case {
    std::string bytes;
    std::vector<std::string> merge;  // a merge's other text, or an extraction
    std::string output, message;
  } cases[] = {
      {gbk, {}, "a\r\nb\r\n", "holds a zero byte at offset 9: its text ends there, as in the window, and the 10 bytes"},
      {utf16, {}, "a\r\n", "holds a zero byte at offset 6: its text ends there, as in the window, and the 4 bytes"},
      {gbk, {File("text2.txt", "b----x\r\n")}, "a\r\nb----x\r\n", "holds a zero byte at offset 9"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {c.merge.empty() ? "extract" : "merge", File("input.txt", c.bytes)};
    args.insert(args.end(), c.merge.begin(), c.merge.end());
    const ProgramRun run = Batch(args);
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.error.rfind("qxtxt-batch: '" + Path("input.txt") + "' " + c.message, 0), 0u) << run.error;
  }
  const ProgramRun piped = Batch({"extract", "-"}, gbk);
  EXPECT_EQ(piped.error.rfind("qxtxt-batch: standard input holds a zero byte at offset 9", 0), 0u) << piped.error;
}

TEST_F(BatchProgram, WritesToStandardOutputWithoutOutputFile) {
  ProgramRun run = RunProgram({QXTXT_BATCH_PROGRAM, "extract", "-c", "1,5,7"}, app::ExtractionSample());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "1----5----7\r\n1----5----7\r\n");
  EXPECT_EQ(run.error, "");
}

TEST_F(BatchProgram, ErrorsSayWhatIsWrongAndWriteNothing) {
  const std::string good = File("good.txt", app::ExtractionSample());
  std::filesystem::create_directory(Path("folder"));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } cases[] = {
      {{"extract", Path("missing.txt")}, 1, "cannot read '" + Path("missing.txt") + "': No such file or directory"},
      {{"extract", Path("folder")}, 1, "cannot read '" + Path("folder") + "': Is a directory"},
      {{"merge", good, Path("missing.txt")}, 1, "cannot read '" + Path("missing.txt") + "'"},
      {{"extract", "--colums", "1", good}, 2, "unknown option '--colums' for extract"},
      {{"extract", "-c", "11", good}, 2, "column 11 is out of range: --columns takes columns 1 to 10"},
      {{"merge", "-1", "0", good, good}, 2, "column 0 is out of range: --columns1 takes columns 1 to 10"},
      {{"merge", "-2", "1", good, good}, 2, "column 1 is out of range: --columns2 takes columns 2 to 10"},
      {{"merge", good}, 2, "merge takes two input files"},
      {{"sort", good}, 2, "unknown command 'sort'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {QXTXT_BATCH_PROGRAM};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramRun to_stdout = RunProgram(args);
    EXPECT_EQ(to_stdout.exit_code, c.exit_code) << c.message;
    EXPECT_EQ(to_stdout.output, "") << c.message;
    EXPECT_NE(to_stdout.error.find("qxtxt-batch: " + c.message), std::string::npos) << to_stdout.error;

    const std::string kept = File("kept.txt", "earlier output");
    args.insert(args.begin() + 2, {"-o", kept});
    ProgramRun to_file = RunProgram(args);
    EXPECT_EQ(to_file.exit_code, c.exit_code) << c.message;
    EXPECT_EQ(platform::ReadWholeFile(kept), "earlier output") << c.message;
  }
  ProgramRun no_command = RunProgram({QXTXT_BATCH_PROGRAM});
  EXPECT_EQ(no_command.exit_code, 2);
  EXPECT_NE(no_command.error.find("Try 'qxtxt-batch --help'"), std::string::npos);
}

// The program with its address space bounded to `megabytes` (prlimit), where
// that can be done: not on Windows, nor under the address sanitizer, which
// reserves terabytes of address space up front.
std::optional<std::vector<std::string>> WithMemoryBound(int megabytes, std::vector<std::string> args) {
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
  (void)megabytes;
  (void)args;
  return std::nullopt;
#else
  if (!std::filesystem::exists("/usr/bin/prlimit")) return std::nullopt;
  args.insert(args.begin(), {"/usr/bin/prlimit", "--as=" + std::to_string(megabytes << 20), "--", QXTXT_BATCH_PROGRAM});
  return args;
#endif
}

TEST_F(BatchProgram, RunningOutOfMemoryIsAClearErrorThatLeavesNoOutput) {
  if (!WithMemoryBound(256, {})) GTEST_SKIP() << "no way to bound a child's memory here";
  // 160 MB of records, in code page 936 and in UTF-8, under a bound of 256 MB.
  std::string records;
  for (int n = 0; records.size() < (size_t(160) << 20); ++n) {
    records += std::to_string(13000000000 + n) + Gbk("----张三----北京市朝阳区----2020/01/24----VIP\r\n");
  }
  const std::string gbk = File("records.txt", records), utf8 = File("records-utf8.txt", platform::Cp936ToUtf8(records));
  records.clear();
  records.shrink_to_fit();
  const std::string keys = File("keys.txt", "13000000000\r\n13000000001\r\n");
  const std::vector<std::string> cases[] = {
      {"merge", "--memory", "2G", keys, gbk},  // a budget beyond what the process can get
      {"merge", keys, utf8},                   // a UTF-8 text 2 decoded whole
      {"extract", utf8},                       // a UTF-8 file decoded whole
  };
  for (const std::vector<std::string>& c : cases) {
    for (bool to_file : {false, true}) {
      std::vector<std::string> args = c;
      if (to_file) args.insert(args.begin() + 1, {"-o", Path("out.txt")});
      ProgramRun run = RunProgram(*WithMemoryBound(256, args));
      EXPECT_EQ(run.exit_code, 1) << run.error;
      EXPECT_EQ(run.error.rfind("qxtxt-batch: not enough memory for ", 0), 0u) << run.error;
      EXPECT_EQ(run.output.size(), 0u);
      EXPECT_FALSE(std::filesystem::exists(Path("out.txt"))) << run.error;
    }
  }
  // A code page 936 file is extracted block by block, in far less memory
  // than the file's size.
  ProgramRun streamed = RunProgram(*WithMemoryBound(256, {"extract", "-c", "1,3", "-o", Path("out.txt"), gbk}));
  EXPECT_EQ(streamed.exit_code, 0) << streamed.error;
  EXPECT_GT(std::filesystem::file_size(Path("out.txt")), size_t(50) << 20);
  // A key that fills text 2 beyond the budget: only its last line is held.
  {
    std::string repeated;
    for (int n = 0; repeated.size() < (size_t(300) << 20); ++n) {
      repeated += "13000000000----" + std::to_string(n) + Gbk("----北京市朝阳区----2020/01/24----VIP\r\n");
    }
    repeated += "13000000000----" + Gbk("最后----上海----2021\r\n");
    const std::string one_key = File("one-key.txt", repeated);
    repeated.clear();
    repeated.shrink_to_fit();
    ProgramRun run = RunProgram(*WithMemoryBound(256, {"merge", "-o", Path("out.txt"), keys, one_key}));
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_TRUE(platform::ReadWholeFile(Path("out.txt")) ==
                "13000000000----" + Gbk("最后----上海----2021") + "\r\n13000000001\r\n");
  }
  // The default budget follows the process's limit: the merge goes part by
  // part instead of running out.
  ProgramRun merged = RunProgram(*WithMemoryBound(256, {"merge", "-o", Path("out.txt"), keys, gbk}));
  EXPECT_EQ(merged.exit_code, 0) << merged.error;
  EXPECT_EQ(platform::ReadWholeFile(Path("out.txt")),
            "13000000000----" + Gbk("张三----北京市朝阳区----2020/01/24") + "\r\n13000000001----" +
                Gbk("张三----北京市朝阳区----2020/01/24") + "\r\n");
}

TEST_F(BatchProgram, OutputThatCannotBeWrittenIsAnError) {
  const std::string good = File("good.txt", app::ExtractionSample());
  ProgramRun no_folder = RunProgram({QXTXT_BATCH_PROGRAM, "extract", "-o", Path("no/such/folder.txt"), good});
  EXPECT_EQ(no_folder.exit_code, 1);
  EXPECT_NE(no_folder.error.find("cannot create '" + Path("no/such/folder.txt") + "': No such file or directory"),
            std::string::npos)
      << no_folder.error;
  ProgramRun full = RunProgram({QXTXT_BATCH_PROGRAM, "extract", "-o", "/dev/full", good});
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_NE(full.error.find("cannot write '/dev/full': No space left on device"), std::string::npos) << full.error;
}

// -o may name an input, as with "sort -o": the output takes the file's
// place once the job has read it all. An extraction reads a file in blocks
// while it writes, so this one is large enough for several.
TEST_F(BatchProgram, OutputOverAnInputReplacesItWhenTheJobHasEnded) {
  const std::string input = LargeWithFalseLineEndsAtTheFirstBlockEnd();
  const std::string big = File("big.txt", input);
  ProgramRun run = RunProgram({QXTXT_BATCH_PROGRAM, "extract", "-c", "1,2", "-o", big, big});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_TRUE(platform::ReadWholeFile(big) == WindowExtract(input, {{1, 2}}));

  const std::string text1 = Generated(3000, 6, 11), text2 = Generated(3000, 6, 12);
  const std::string merged = WindowMerge(text1, text2, {{11, 12, 22, 23}});
  for (const char* output : {"text1.txt", "text2.txt"}) {
    const std::string path1 = File("text1.txt", text1), path2 = File("text2.txt", text2);
    run = RunProgram({QXTXT_BATCH_PROGRAM, "merge", "-1", "1,2", "-2", "2,3", "-o", Path(output), path1, path2});
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_TRUE(platform::ReadWholeFile(Path(output)) == merged) << output;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3) << "no file but big, text1 and text2";
}

// A run whose output cannot be written in full (here: a limit on the size
// of the files it may write) leaves the file of -o as it was.
TEST_F(BatchProgram, AFailedRunLeavesTheOldOutputFile) {
#ifdef _WIN32
  GTEST_SKIP() << "no limit on file sizes to set for a child here";
#else
  const std::string input = File("input.txt", Generated(20000, 8, 13));
  const std::string kept = File("kept.txt", "earlier output");
  const ProgramRun run = RunProgram({"/bin/bash", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$@\"", "bash",
                                     QXTXT_BATCH_PROGRAM, "extract", "-c", "1,2,3", "-o", kept, input});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.error.find("cannot write '" + kept + "': File too large"), std::string::npos) << run.error;
  EXPECT_EQ(platform::ReadWholeFile(kept), "earlier output");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2) << "nothing left of the new output";
#endif
}

TEST_F(BatchProgram, HelpAndVersionGoToStandardOutput) {
  ProgramRun help = RunProgram({QXTXT_BATCH_PROGRAM, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("qxtxt-batch extract [OPTIONS] [FILE]"), std::string::npos);
  EXPECT_EQ(help.error, "");
  ProgramRun version = RunProgram({QXTXT_BATCH_PROGRAM, "extract", "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output, std::string("qxtxt-batch (穹溪文本处理工具) ") + QXTXT_VERSION + "\n");
  EXPECT_EQ(version.error, "");
}

TEST_F(BatchProgram, ProgressOnlyWhenStandardErrorIsATerminal) {
  if (!batch_test::TerminalAvailable()) GTEST_SKIP() << "no terminal to hand to a child here";
  const std::string input = File("input.txt", Generated(100000, 12, 10));
  ProgramRun watched = RunProgram({QXTXT_BATCH_PROGRAM, "extract", "-o", Path("out.txt"), input}, "", true);
  EXPECT_EQ(watched.exit_code, 0);
  EXPECT_NE(watched.error.find("100% of "), std::string::npos) << watched.error;
  ProgramRun unwatched = RunProgram({QXTXT_BATCH_PROGRAM, "extract", "-o", Path("out.txt"), input});
  EXPECT_EQ(unwatched.error, "");
  // A merge beyond its memory tells of its parts first.
  ProgramRun merge = RunProgram({QXTXT_BATCH_PROGRAM, "merge", "-m", "1M", "-o", Path("out.txt"), input, input}, "", true);
  EXPECT_EQ(merge.exit_code, 0);
  EXPECT_NE(merge.error.find("100% of the parts of '" + input + "' prepared"), std::string::npos) << merge.error;
  EXPECT_NE(merge.error.find("100% of 100000 lines"), std::string::npos) << merge.error;
}

}  // namespace

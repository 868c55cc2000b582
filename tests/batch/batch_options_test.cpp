/*
 * Tests ParseCommandLine, which turns the arguments after the program name into an outcome (run,
 * help, version or error), an error message and BatchOptions. The defaults are checked against a
 * fresh window's controls, so batch runs start from the same ticks, separators and text order as
 * the window. Column sets are bitsets indexed 1 to 10 with bit 0 unused, and merge's second set
 * takes columns 2 to 10 only. Errors are matched by substring, so a message may carry more text
 * than a case names.
 */
#include "batch/batch_options.h"

#include <gtest/gtest.h>

#include "toolkit/in_memory_toolkit.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "platform/code_page.h"

namespace batch {
namespace {

using namespace main_window;

// Bit n stands for column n: {1, 5, 7} sets bits 1, 5 and 7 and leaves bit 0 clear.
std::bitset<11> Bits(std::initializer_list<int> columns) {
  std::bitset<11> bits;
  for (int n : columns) bits.set(size_t(n));
  return bits;
}

// The ten check boxes from `first_tag` on, as a fresh window has them.
std::bitset<11> InitialTicks(toolkit::InMemoryToolkit& tk, int first_tag) {
  // Tags first_tag to first_tag + 9 map to bits 1 to 10; with first_tag 11, tag 11 gives bit 1 and
  // tag 20 gives bit 10.
  std::bitset<11> bits;
  for (int n = 1; n <= 10; ++n) {
    bits[size_t(n)] = tk.IsTicked(tk.FindControlByTag(main_window::kWindow, first_tag + n - 1).control);
  }
  return bits;
}

TEST(ParseCommandLine, DefaultsAreTheWindowsInitialState) {
  toolkit::InMemoryToolkit window{app::ToolWindows()};
  BatchOptions extract = ParseCommandLine({"extract"}).options;
  // Extract given no file reads "-", and merge writes to "-" unless -o names an output.
  EXPECT_EQ(extract.inputs, std::vector<std::string>{"-"});
  EXPECT_EQ(extract.columns, InitialTicks(window, 1));
  EXPECT_EQ(extract.old_separator, window.ReadControlText(编辑框_提取_分隔符旧));
  EXPECT_EQ(extract.new_separator, window.ReadControlText(编辑框_提取_分隔符新));

  BatchOptions merge = ParseCommandLine({"merge", "a", "b"}).options;
  EXPECT_EQ(merge.columns, InitialTicks(window, 11));
  EXPECT_EQ(merge.columns2, InitialTicks(window, 21));
  EXPECT_EQ(merge.text1_first, window.IsTicked(单选框1));
  EXPECT_EQ(merge.old_separator, window.ReadControlText(编辑框_提取_分隔符旧1));
  EXPECT_EQ(merge.new_separator, window.ReadControlText(编辑框_提取_分隔符新1));
  EXPECT_EQ(merge.output, "-");
  EXPECT_FALSE(merge.utf8 || merge.lf);
  EXPECT_EQ(merge.memory, DefaultMemoryBudget());
  // Whatever the machine, the default memory budget is at least 1 MiB.
  EXPECT_GE(merge.memory, uint64_t(1) << 20);
  EXPECT_FALSE(merge.temporary_folder.empty());
}

// Short and long forms, attached or separate values, ranges such as 2-4 giving 2, 3 and 4, spaces
// around numbers, and an empty list giving no columns; after "--", "-c" is a file name.
TEST(ParseCommandLine, AcceptedForms) {
  struct Case {
    std::vector<std::string> args;
    std::bitset<11> columns, columns2;
    std::vector<std::string> inputs;
  } cases[] = {
      {{"extract", "-c", "1,5,7", "f"}, Bits({1, 5, 7}), {}, {"f"}},
      {{"extract", "--columns=2-4,9", "f"}, Bits({2, 3, 4, 9}), {}, {"f"}},
      {{"extract", "-c10", "-"}, Bits({10}), {}, {"-"}},
      {{"extract", "--columns", "", "f"}, Bits({}), {}, {"f"}},
      {{"extract", "--columns", " 3 , 1 ", "--", "-c"}, Bits({1, 3}), {}, {"-c"}},
      {{"merge", "-1", "1,2", "--columns2=5-10", "a", "b"}, Bits({1, 2}), Bits({5, 6, 7, 8, 9, 10}), {"a", "b"}},
      {{"merge", "a", "-2", "", "-"}, Bits({1}), Bits({}), {"a", "-"}},
  };
  // Without -1, merge keeps its default first-text columns, here only column 1, while an empty -2
  // clears the second set.
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args);
    ASSERT_EQ(line.outcome, CommandLine::kRun) << line.error;
    EXPECT_EQ(line.options.columns, c.columns) << c.args[1];
    if (line.options.job == BatchJob::kMerge) {
      EXPECT_EQ(line.options.columns2, c.columns2) << c.args[1];
    }
    EXPECT_EQ(line.options.inputs, c.inputs) << c.args[1];
  }
}

TEST(ParseCommandLine, FlagsAndSeparators) {
  // -s takes UTF-8 and is stored in code page 936; an empty --new-separator= is accepted, and a
  // later --text2-first overrides an earlier --text1-first.
  BatchOptions options = ParseCommandLine({"merge", "--text1-first", "-s", "｜", "--new-separator=", "--utf8", "--lf",
                                           "-o", "out", "a", "b"})
                             .options;
  EXPECT_TRUE(options.text1_first && options.utf8 && options.lf);
  EXPECT_EQ(options.old_separator, platform::Utf8ToCp936("｜"));  // code page 936, like the texts
  EXPECT_EQ(options.new_separator, "");
  EXPECT_EQ(options.output, "out");
  EXPECT_FALSE(ParseCommandLine({"merge", "--text1-first", "--text2-first", "a", "b"}).options.text1_first);
}

// Sizes take K, M, G or T as powers of 1024, with surrounding spaces trimmed: "64K" is 64 << 10 =
// 65536 bytes.
TEST(ParseCommandLine, MemoryBudgetAndTemporaryFolder) {
  struct Case {
    std::string size;
    uint64_t bytes;
  } cases[] = {
      {"1048576", 1048576}, {"64K", 64 << 10}, {"64k", 64 << 10}, {"256M", uint64_t(256) << 20},
      {" 2G ", uint64_t(2) << 30}, {"3T", uint64_t(3) << 40}, {"1", 1},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine({"merge", "--memory", c.size, "-T", "/scratch", "a", "b"});
    ASSERT_EQ(line.outcome, CommandLine::kRun) << line.error;
    EXPECT_EQ(line.options.memory, c.bytes) << c.size;
    EXPECT_EQ(line.options.temporary_folder, "/scratch");
  }
  // Rejected are zero, negatives, fractions, unknown or doubled suffixes, a bare suffix, and
  // 99999999999T, which as 99999999999 << 40 exceeds 2^64.
  for (const char* wrong : {"", "0", "-1", "1.5G", "12Q", "G", "99999999999T", "1GB"}) {
    CommandLine line = ParseCommandLine({"merge", std::string("--memory=") + wrong, "a", "b"});
    EXPECT_EQ(line.outcome, CommandLine::kError) << wrong;
    EXPECT_NE(line.error.find("in --memory is not a size such as 512M or 2G"), std::string::npos) << line.error;
  }
  EXPECT_NE(ParseCommandLine({"merge", "--temporary-folder=", "a", "b"}).error.find("needs a folder"),
            std::string::npos);
  // -m is an option of merge only, so extract rejects it and names the command.
  EXPECT_NE(ParseCommandLine({"extract", "-m", "1G", "f"}).error.find("unknown option '-m' for extract"),
            std::string::npos);
}

// Messages name the bad command, option or column and the range each set takes; for -2, column 1
// is out of range because the second text's columns start at 2, and separators must be UTF-8 that
// code page 936 can hold.
TEST(ParseCommandLine, Errors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no command given"},
      {{"split", "f"}, "unknown command 'split'"},
      {{"extract", "--colums=1", "f"}, "unknown option '--colums=1' for extract"},
      {{"extract", "-x", "f"}, "unknown option '-x'"},
      {{"extract", "--columns1", "1", "f"}, "unknown option '--columns1' for extract"},
      {{"merge", "-c", "1", "a", "b"}, "unknown option '-c' for merge"},
      {{"extract", "--utf8=yes", "f"}, "unknown option '--utf8=yes'"},
      {{"extract", "f", "-c"}, "option '--columns' needs a value"},
      {{"extract", "-c", "0", "f"}, "column 0 is out of range: --columns takes columns 1 to 10"},
      {{"extract", "-c", "1,11", "f"}, "column 11 is out of range: --columns takes columns 1 to 10"},
      {{"extract", "-c", "9-12", "f"}, "column 12 is out of range"},
      {{"merge", "-1", "11", "a", "b"}, "column 11 is out of range: --columns1 takes columns 1 to 10"},
      {{"merge", "-2", "1,2", "a", "b"}, "column 1 is out of range: --columns2 takes columns 2 to 10"},
      {{"merge", "-2", "2,11", "a", "b"}, "column 11 is out of range: --columns2 takes columns 2 to 10"},
      {{"extract", "-c", "1,x", "f"}, "'x' in --columns is not a column number"},
      {{"extract", "-c", "4-2", "f"}, "'4-2' in --columns is not a column number"},
      {{"extract", "-c", "1,,2", "f"}, "'' in --columns is not a column number"},
      {{"extract", "-s", "\xD6\xD0", "f"}, "--old-separator is not UTF-8 text"},  // GBK bytes, not UTF-8
      {{"extract", "-n", "\xC3\x85", "f"}, "--new-separator is not UTF-8 text that code page 936 can hold"},  // Å
      {{"extract", "a", "b"}, "extract takes one input file"},
      {{"merge", "a"}, "merge takes two input files, TEXT1 and TEXT2, got 1"},
      {{"merge", "a", "b", "c"}, "got 3"},
      {{"merge", "-", "-"}, "standard input can be only one of the two texts"},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.outcome, CommandLine::kError) << c.message;
    EXPECT_NE(line.error.find(c.message), std::string::npos) << line.error;
  }
}

// Help and version win over everything else, even an invalid column such as 99; when both appear
// the first given decides, and after "--" both are file names.
TEST(ParseCommandLine, HelpAndVersionWinAndHelpDescribesEveryOption) {
  const struct {
    std::vector<std::string> args;
    CommandLine::Outcome outcome;
  } cases[] = {
      {{"--help"}, CommandLine::kHelp},
      {{"help"}, CommandLine::kHelp},
      {{"extract", "-c", "99", "-h"}, CommandLine::kHelp},
      {{"merge", "--help"}, CommandLine::kHelp},
      {{"--version"}, CommandLine::kVersion},
      {{"merge", "--columns2", "1", "--version"}, CommandLine::kVersion},
      {{"--version", "--help"}, CommandLine::kVersion},
      {{"extract", "-h", "--version"}, CommandLine::kHelp},
      {{"extract", "--", "--version"}, CommandLine::kRun},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseCommandLine(c.args).outcome, c.outcome) << testing::PrintToString(c.args);
  }
  EXPECT_EQ(ParseCommandLine({"extract", "--", "--help"}).options.inputs, std::vector<std::string>{"--help"});
  // The trailing space after options that take a value keeps "--columns " from being found merely
  // as the start of "--columns1" or "--columns2".
  for (const char* option : {"--columns ", "--columns1 ", "--columns2 ", "--text1-first", "--text2-first",
                             "--old-separator ", "--new-separator ", "--output ", "--utf8", "--lf", "--memory ",
                             "--temporary-folder ", "--help", "--version", "Examples"}) {
    EXPECT_NE(HelpText().find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace batch

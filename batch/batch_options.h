// The command line of qxtxt-batch: what to run, on which files, with which
// settings of the main window's controls.
//
//   qxtxt-batch extract [OPTIONS] [FILE]
//   qxtxt-batch merge [OPTIONS] TEXT1 TEXT2
//
// Every setting left out keeps the window's initial state. HelpText gives
// the full description; ParseCommandLine checks everything it can without
// touching a file. "--help" and "--version" anywhere before "--" win over
// everything else, the first of them given.
//
// Contract: pure functions, any thread. Arguments are UTF-8 on every system
// (as platform::CommandLineArguments hands them over); separators come out in
// code page 936, paths stay UTF-8.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "text/text.h"

namespace batch {

enum class BatchJob { kExtract, kMerge };

struct BatchOptions {
  BatchJob job = BatchJob::kExtract;
  // Paths of the input files, "-" for standard input: one for the
  // extraction, text 1 and text 2 for the merge.
  std::vector<std::string> inputs;
  // Column n is kept when bit n is set (1 to 10): the extraction's columns,
  // or text 1's columns for the merge.
  std::bitset<11> columns;
  // Text 2's columns (2 to 10) for the merge.
  std::bitset<11> columns2;
  bool text1_first = false;  // "文本1在前"; else "文本2在前"
  text::Text old_separator = "----";
  text::Text new_separator = "----";
  std::string output = "-";  // a path, or "-" for standard output
  bool utf8 = false;
  bool lf = false;
  // The merge's memory budget in bytes (DefaultMemoryBudget unless given),
  // and the folder of its temporary files (platform::TemporaryFile's
  // default unless given).
  uint64_t memory = 0;
  std::string temporary_folder;
};

// Half of the machine's memory, or of the memory the process may take where
// that is less; no more than 512 MiB for a 32-bit program,
// which has 2 to 4 GiB of addresses in all, where the index of a part of
// text 2 needs a few large pieces of them in one.
uint64_t DefaultMemoryBudget();

struct CommandLine {
  enum Outcome { kRun, kHelp, kVersion, kError } outcome;
  BatchOptions options;
  std::string error;  // for kError: what is wrong, in one line
};

// `args` without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

const std::string& HelpText();

}  // namespace batch

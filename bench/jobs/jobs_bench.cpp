// The two text jobs through the in-memory toolkit, against awk doing the same.
//
//   jobs_bench all [LINES] [QT_BENCH]   generate inputs, run every mode and peer,
//                                       qxtxt-batch among them, timed; then
//                                       count their instructions per line with
//                                       callgrind on a tenth of the lines
//   jobs_bench extract FILE             ExtractColumns, columns 1, 5 and 7
//   jobs_bench merge FILE1 FILE2        MergeTexts with the window's initial ticks
//   jobs_bench inputs DIR [LINES]       only write the inputs into DIR (for a
//                                       profiler run by hand)
//   jobs_bench merge-inputs DIR TEXT2_LINES [TEXT1_LINES]
//                                       write a merge's texts of any size into
//                                       DIR (bench/merge-sizes)
//
// Each measurement runs in a process of its own, so that peak memory is its
// own. Input: LINES (default 1,000,000) lines of 12 fields for the
// extraction, two texts of LINES lines of 4 fields for the merge.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "jobs/extract_columns.h"
#include "jobs/merge_texts.h"
#include "toolkit/in_memory_toolkit.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "bench/support/bench_support.h"

namespace {

using namespace main_window;

const char kAwkExtract[] = "BEGIN{FS=\"----\"; RS=\"\\r\\n\"; ORS=\"\\r\\n\"; OFS=\"----\"} {print $1, $5, $7}";
const char kAwkJoin[] =
    "BEGIN{FS=\"----\"; RS=\"\\r\\n\"; ORS=\"\\r\\n\"}"
    " NR==FNR{m[$1]=$2 FS $3 FS $4; next}"
    " {if ($1 in m) print $1 FS m[$1]; else print $1}";

// The batch front end, run file to file like the awk peers.
const char kBatchProgram[] = QXTXT_BATCH_PROGRAM;

size_t CountLines(const std::string& text) { return text::LinesOf(text).Count(); }

int Extract(const std::string& file) {
  toolkit::InMemoryToolkit tk{app::ToolWindows()};
  size_t bytes, lines;
  {
    std::string input = bench::ReadFile(file);
    bytes = input.size();
    lines = CountLines(input);
    tk.WriteControlText(编辑框_提取_输入, input);
  }
  tk.SetTicked(选择框5, true);
  tk.SetTicked(选择框7, true);
  auto start = std::chrono::steady_clock::now();
  tk.StartWorkerThread([&tk] { jobs::ExtractColumns(tk, main_window::kExtractionPage); });
  tk.WaitForWorkers();
  bench::Report("extract, in-memory toolkit", bytes, lines, bench::SecondsSince(start), bench::PeakResidentBytes(),
                std::to_string(tk.ReadControlText(编辑框_提取_输出).size() / 1000000) + " MB out");
  return 0;
}

int Merge(const std::string& file1, const std::string& file2) {
  toolkit::InMemoryToolkit tk{app::ToolWindows()};
  size_t bytes, lines;
  {
    std::string text1 = bench::ReadFile(file1), text2 = bench::ReadFile(file2);
    bytes = text1.size() + text2.size();
    lines = CountLines(text1) + CountLines(text2);
    tk.WriteControlText(编辑框_合并_输入1, text1);
    tk.WriteControlText(编辑框_合并_输入2, text2);
  }
  auto start = std::chrono::steady_clock::now();
  tk.StartWorkerThread([&tk] { jobs::MergeTexts(tk, main_window::kMergePage); });
  tk.WaitForWorkers();
  bench::Report("merge, in-memory toolkit", bytes, lines, bench::SecondsSince(start), bench::PeakResidentBytes(),
                std::to_string(tk.ReadControlText(编辑框_合并_输出1).size() / 1000000) + " MB out");
  return 0;
}

// One way of running a job: a program given the input files after `argv`,
// which reports its own time (in_process) or is timed as a whole process.
struct Contender {
  std::string name;
  std::vector<std::string> argv;
  bool in_process;
  std::string counted;  // the function whose instructions count; empty: the whole process
  bool files_reversed = false;  // the awk hash join reads text 2 first
};

struct Job {
  std::string title;
  std::vector<std::string> files, small_files;  // the inputs, and smaller ones for callgrind
  size_t bytes, lines, small_lines;
  std::vector<Contender> contenders;
};

// The contender's command line for the input files.
std::vector<std::string> CommandLine(const Contender& c, const std::vector<std::string>& files) {
  std::vector<std::string> argv = c.argv;
  if (c.files_reversed) {
    argv.insert(argv.end(), files.rbegin(), files.rend());
  } else {
    argv.insert(argv.end(), files.begin(), files.end());
  }
  return argv;
}

void Time(const Job& job, const Contender& c) {
  if (c.in_process) return (void)bench::RunChild(CommandLine(c, job.files), false);
  bench::ChildRun run = bench::RunChild(CommandLine(c, job.files), true);
  if (run.exit_code != 0) return (void)std::printf("%-28s not available (exit %d)\n", c.name.c_str(), run.exit_code);
  bench::Report(c.name, job.bytes, job.lines, run.seconds, run.peak_resident_bytes, "whole process, file to /dev/null");
}

void CountPerLine(const Job& job, const Contender& c) {
  uint64_t instructions = bench::CountInstructions(CommandLine(c, job.small_files), c.counted);
  if (instructions == 0) return (void)std::printf("%-28s callgrind not available\n", c.name.c_str());
  std::printf("%-28s %8.0f instructions per line (%s)\n", c.name.c_str(), double(instructions) / job.small_lines,
              c.counted.empty() ? "whole process" : c.counted.c_str());
  std::fflush(stdout);
}

void Run(const Job& job) {
  std::printf("\n%s\n", job.title.c_str());
  for (const Contender& c : job.contenders) Time(job, c);
  std::printf("callgrind, %zu lines:\n", job.small_lines);
  for (const Contender& c : job.contenders) {
    if (!c.counted.empty() || !c.in_process) CountPerLine(job, c);
  }
}

std::vector<std::string> Awks() {
  std::vector<std::string> found;
  for (const char* awk : {"mawk", "gawk"}) {
    std::string path = std::string("/usr/bin/") + awk;
    if (access(path.c_str(), X_OK) == 0) found.push_back(path);
  }
  return found;
}

// Writes the extraction's input and the merge's two texts of `lines` lines
// under `prefix`; gives their paths and sizes.
struct Inputs {
  std::vector<std::string> records, texts;
  size_t records_bytes, texts_bytes;
};
Inputs WriteInputs(const std::filesystem::path& prefix, size_t lines) {
  Inputs inputs{{prefix.string() + "records.txt"}, {prefix.string() + "text1.txt", prefix.string() + "text2.txt"}, 0, 0};
  std::string records = bench::MakeRecords(lines, 12, 1);
  inputs.records_bytes = records.size();
  bench::WriteFile(inputs.records[0], records);
  bench::MergeInputs merge = bench::MakeMergeInputs(lines, 2);
  inputs.texts_bytes = merge.text1.size() + merge.text2.size();
  bench::WriteFile(inputs.texts[0], merge.text1);
  bench::WriteFile(inputs.texts[1], merge.text2);
  return inputs;
}

int All(size_t lines, const std::string& self, const std::string& qt_bench) {
  auto dir = std::filesystem::temp_directory_path() / ("qxtxt-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // callgrind runs some fifty times slower: it counts on a tenth of the lines.
  const size_t small_lines = std::max<size_t>(lines / 10, 1000);
  const Inputs full = WriteInputs(dir / "", lines), small = WriteInputs(dir / "small-", small_lines);

  Job extract{"extraction: " + std::to_string(lines) + " lines of 12 fields, " +
                  std::to_string(full.records_bytes / 1000000) + " MB; columns 1, 5, 7",
              full.records, small.records, full.records_bytes, lines, small_lines, {}};
  extract.contenders.push_back({"extract, in-memory toolkit", {self, "extract"}, true, "jobs::ExtractColumns*"});
  if (!qt_bench.empty()) extract.contenders.push_back({"extract, Qt toolkit", {qt_bench, "extract"}, true, ""});
  extract.contenders.push_back(
      {"qxtxt-batch extract", {kBatchProgram, "extract", "-c", "1,5,7", "-o", "/dev/null"}, false, ""});
  for (const auto& awk : Awks()) extract.contenders.push_back({awk + " -F'----'", {awk, kAwkExtract}, false, ""});

  Job merge{"merge: two texts of " + std::to_string(lines) + " lines of 4 fields, " +
                std::to_string(full.texts_bytes / 1000000) + " MB; half of the keys match",
            full.texts, small.texts, full.texts_bytes, 2 * lines, 2 * small_lines, {}};
  merge.contenders.push_back({"merge, in-memory toolkit", {self, "merge"}, true, "jobs::MergeTexts*"});
  if (!qt_bench.empty()) merge.contenders.push_back({"merge, Qt toolkit", {qt_bench, "merge"}, true, ""});
  merge.contenders.push_back({"qxtxt-batch merge", {kBatchProgram, "merge", "-o", "/dev/null"}, false, ""});
  for (const auto& awk : Awks()) merge.contenders.push_back({awk + " hash join", {awk, kAwkJoin}, false, "", true});
  Run(extract);
  Run(merge);
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "all";
  if (mode == "extract" && argc == 3) return Extract(argv[2]);
  if (mode == "merge" && argc == 4) return Merge(argv[2], argv[3]);
  if (mode == "inputs" && (argc == 3 || argc == 4)) {
    WriteInputs(std::filesystem::path(argv[2]) / "", argc == 4 ? std::stoul(argv[3]) : 1000000);
    return 0;
  }
  if (mode == "merge-inputs" && (argc == 4 || argc == 5)) {
    const std::filesystem::path dir(argv[2]);
    const size_t text2_lines = std::stoul(argv[3]), text1_lines = argc == 5 ? std::stoul(argv[4]) : text2_lines;
    bench::WriteMergeInputs((dir / "text1.txt").string(), text1_lines, (dir / "text2.txt").string(), text2_lines, 3);
    return 0;
  }
  if (mode == "all") {
    size_t lines = argc > 2 ? std::stoul(argv[2]) : 1000000;
    return All(lines, std::filesystem::canonical("/proc/self/exe").string(), argc > 3 ? argv[3] : "");
  }
  std::fprintf(stderr, "usage: %s all [LINES] [QT_BENCH] | extract FILE | merge FILE1 FILE2 | inputs DIR [LINES]"
               " | merge-inputs DIR TEXT2_LINES [TEXT1_LINES]\n", argv[0]);
  return 2;
}

// Inputs and measurements shared by the job benchmarks.
//
// The generated record texts are deterministic for a seed: code page 936
// bytes, lines ended by CR LF, fields joined by "----", ASCII mixed with
// Chinese. Measurements are of the calling process or of a child it waits
// for. Not thread-safe; call from the benchmark's main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// `lines` lines of `fields` fields each.
std::string MakeRecords(size_t lines, int fields, uint64_t seed);

// Two texts of `lines` lines and four fields, keyed by their first field;
// about half of text 1's keys occur in text 2.
struct MergeInputs {
  std::string text1, text2;
};
MergeInputs MakeMergeInputs(size_t lines, uint64_t seed);

// Texts of any size for a merge, written in pieces and never held: text 2
// with `text2_lines` lines of unique even keys, text 1 with `text1_lines`
// lines whose keys lie across the whole range of text 2's, every other one
// in text 2.
void WriteMergeInputs(const std::string& text1_path, size_t text1_lines, const std::string& text2_path,
                      size_t text2_lines, uint64_t seed);

// The process's peak resident memory so far, in bytes.
size_t PeakResidentBytes();

// Runs `argv` and waits for it (through GNU time where it is installed, for
// the child's own peak memory); its standard output goes to /dev/null when
// `quiet`, else to ours; its standard error to the file `errors` when given.
struct ChildRun {
  double seconds;
  size_t peak_resident_bytes;
  int exit_code;
};
ChildRun RunChild(const std::vector<std::string>& argv, bool quiet, const std::string& errors = "");

// The instructions that `argv` executes, counted by callgrind: in the whole
// process, or only inside the functions that match `function` (a callgrind
// pattern such as "jobs::ExtractColumns*"). 0 when valgrind is missing or
// the run fails.
uint64_t CountInstructions(const std::vector<std::string>& argv, const std::string& function = "");

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

double SecondsSince(std::chrono::steady_clock::time_point start);

// One result line: name, throughput, lines per second, peak memory, notes.
void Report(const std::string& name, size_t input_bytes, size_t lines, double seconds, size_t peak_bytes,
            const std::string& notes = "");

}  // namespace bench

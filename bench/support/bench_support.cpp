/*
 * Measures benchmark runs on Linux: this process's peak memory from /proc, and the time, peak
 * memory and exit code of a child program it forks and waits for. CountInstructions builds a
 * valgrind command line, runs it through RunChild with standard error sent to a temporary file,
 * and reads callgrind's total from that file.
 */
#include "bench/support/bench_support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <cstdio>
#include <fstream>

#include "platform/files.h"

namespace bench {

size_t PeakResidentBytes() {
  // VmHWM is the resident high-water mark in kB. For "VmHWM:   20480 kB", stoull skips the blanks
  // and stops at " kB", giving 20480 * 1024 bytes; 0 when the line is absent.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

namespace {

// GNU time, when the machine has it: a child's own peak memory is read
// through it, because a forked child's peak counts the pages it shares with
// this process until it runs its program, so the figure would never fall
// below this benchmark's own size. time's own process is small.
constexpr const char* kTimeProgram = "/usr/bin/time";

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, bool quiet, const std::string& errors) {
  char peak_file[] = "/tmp/qxtxt-bench-peak-XXXXXX";
  const int peak_fd = mkstemp(peak_file);
  std::vector<std::string> run = argv;
  // GNU time is used only when mkstemp made the peak file and the program is executable; its %M
  // writes the maximum resident size in kilobytes to that file.
  const bool timed = peak_fd >= 0 && access(kTimeProgram, X_OK) == 0;
  if (timed) run.insert(run.begin(), {kTimeProgram, "-q", "-f", "%M", "-o", peak_file});
  // Flushed before the fork so what this process printed comes before the child's output on a
  // shared standard output.
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (quiet) dup2(open("/dev/null", O_WRONLY), 1);
    if (!errors.empty()) dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    std::vector<char*> args;
    for (const auto& a : run) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  const double seconds = SecondsSince(start);
  // ru_maxrss is in kilobytes; it stays the figure when time was not used or wrote no number.
  size_t peak = size_t(usage.ru_maxrss) * 1024;
  if (timed) {
    std::ifstream reported(peak_file);
    size_t kilobytes = 0;
    if (reported >> kilobytes) peak = kilobytes * 1024;
  }
  if (peak_fd >= 0) {
    close(peak_fd);
    unlink(peak_file);
  }
  // A child ended by a signal reports -1, and a failed exec reports 127.
  return {seconds, peak, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

uint64_t CountInstructions(const std::vector<std::string>& argv, const std::string& function) {
  std::vector<std::string> run = {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"};
  // Collection starts off and is switched on only inside functions matching the pattern, so the
  // total counts just those.
  if (!function.empty()) run.insert(run.end(), {"--collect-atstart=no", "--toggle-collect=" + function});
  run.insert(run.end(), argv.begin(), argv.end());
  char errors[] = "/tmp/qxtxt-callgrind-XXXXXX";
  close(mkstemp(errors));
  ChildRun child = RunChild(run, true, errors);
  std::string log = ReadFile(errors);
  std::remove(errors);
  // "==123== Collected : 4567"
  size_t at = log.rfind("Collected : ");
  // The last "Collected : " line of the log holds the total, and 12 is that label's length. A
  // failed run or a missing valgrind exits nonzero and gives 0.
  if (child.exit_code != 0 || at == std::string::npos) return 0;
  return std::stoull(log.substr(at + 12));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) { return platform::ReadWholeFile(path).value_or(""); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const std::string& name, size_t input_bytes, size_t lines, double seconds, size_t peak_bytes,
            const std::string& notes) {
  std::printf("%-28s %8.1f MB/s %11.0f lines/s %8.0f MB peak %7.3f s  %s\n", name.c_str(),
              input_bytes / 1e6 / seconds, lines / seconds, peak_bytes / 1e6, seconds, notes.c_str());
  std::fflush(stdout);
}

}  // namespace bench

/*
 * Starts the child with posix_spawn, whose file actions open its standard input, output and error
 * on files in a fresh temporary folder, or its standard error on the child's side of a
 * pseudo-terminal. The parent drains the terminal, then waits or kills against the same deadline,
 * then reads the files back and removes the folder.
 */
#include "tests/batch/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/files.h"

namespace batch_test {
namespace {

using Clock = std::chrono::steady_clock;

// Everything the master side of a pseudo-terminal holds until the child has
// closed its side, or until `deadline`.
std::string DrainTerminal(int master, Clock::time_point deadline) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    // Polling in steps of 100 ms lets the deadline be checked even while the child writes nothing.
    if (poll(&ready, 1, 100) == 0) {
      if (Clock::now() >= deadline) return text;
      continue;
    }
    const ssize_t got = read(master, buffer, sizeof buffer);
    // Zero or a failed read ends the draining: the master gives one of these once the child's side
    // is closed.
    if (got <= 0) return text;
    text.append(buffer, size_t(got));
  }
}

// Waits for `pid` until `deadline`, then kills it; whether it ended by itself.
bool WaitOrKill(pid_t pid, int& status, Clock::time_point deadline) {
  // WNOHANG returns 0 while the child still runs; sleeping 5 ms between tries lets the deadline be
  // checked.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // The blocking wait after SIGKILL reaps the child and fills `status`.
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

bool TerminalAvailable() { return true; }

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input, bool error_to_terminal) {
  // mkdtemp replaces the six X's in place, so the pattern is a writable array rather than a
  // literal.
  char pattern[] = "/tmp/qxtxt-run-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  const std::string in = dir / "in", out = dir / "out", err = dir / "err";
  std::FILE* in_file = std::fopen(in.c_str(), "wb");
  std::fwrite(input.data(), 1, input.size(), in_file);
  std::fclose(in_file);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child before it starts the program, so descriptors 0, 1 and 2 are
  // opened there and the parent's own stay as they are.
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int master = -1;
  if (error_to_terminal) {
    // O_NOCTTY keeps the terminal from becoming the parent's controlling terminal; grantpt and
    // unlockpt must come before the child's side named by ptsname can be opened.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    posix_spawn_file_actions_addopen(&actions, 2, ptsname(master), O_RDWR | O_NOCTTY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  ProgramRun run{-1, {}, {}};
  bool killed = false;
  // posix_spawn does not search PATH, so argv[0] must be a path to the program.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kRunLimitSeconds);
    // Draining before waiting matters: a child that writes more than the terminal holds would
    // block, and never end, while nobody reads.
    if (master >= 0) run.error = DrainTerminal(master, deadline);  // ends when the child closes its side
    killed = !WaitOrKill(pid, status, deadline);
    // exit_code stays -1 for a killed child and for one ended by a signal.
    if (!killed && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (master >= 0) {
    close(master);
  } else {
    run.error = platform::ReadWholeFile(err).value_or("");
  }
  run.output = platform::ReadWholeFile(out).value_or("");
  if (killed) run.error += KilledLine();
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace batch_test

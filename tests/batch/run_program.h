// Runs a program as a child process for a test and gathers what it did.
//
// The child's standard input is `input`; its standard output and error are
// collected whole. With `error_to_terminal` its standard error is a
// pseudo-terminal, as when a person watches it (only where
// TerminalAvailable() says so: not on Windows). Blocks until the child has
// ended, but no longer than kRunLimitSeconds: a child still running then
// (one that waits for a server that never answers, say) is killed, its
// exit code is -1 and its standard error ends with a line that says so, so
// that the test fails at once with a message. Call from the test's thread.
#pragma once

#include <string>
#include <vector>

namespace batch_test {

struct ProgramRun {
  int exit_code;  // -1 when the child did not end normally
  std::string output;
  std::string error;
};

inline constexpr int kRunLimitSeconds = 120;

// The line a killed child's standard error ends with.
inline std::string KilledLine() {
  return "\n[the program did not end within " + std::to_string(kRunLimitSeconds) + " s and was killed]\n";
}

bool TerminalAvailable();

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input = "",
                      bool error_to_terminal = false);

}  // namespace batch_test

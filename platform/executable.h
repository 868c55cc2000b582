// The running program's own file, and starting another program.
//
// ExecutablePath is the full path of the running executable (on Linux the
// file behind /proc/self/exe), "" when the system does not tell;
// ExecutableDirectory is its folder without a trailing separator and
// ExecutableFileName its name without the folder. StartProgram starts the
// program at `path` as a new process whose command line is the path alone (in
// quotes on Windows), does not wait for it, and tells whether it was started.
// Paths are UTF-8 on every system. Any thread.
#pragma once

#include <string>

namespace platform {

std::string ExecutablePath();
std::string ExecutableDirectory();
std::string ExecutableFileName();

bool StartProgram(const std::string& path);

}  // namespace platform

// The process's command-line arguments after the program's name, in UTF-8 on
// every platform: as the shell hands them over on Linux (its bytes are UTF-8
// there), decoded from the UTF-16 command line on Windows, where `argv`
// holds them only in the ANSI code page and loses what it cannot spell.
// Call with main's own argc and argv; any thread; the result is the caller's.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace platform

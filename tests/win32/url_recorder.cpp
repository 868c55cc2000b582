// A stand-in for the browser under Wine: the tests register it as the
// program that opens http addresses; it appends the address it was given to
// a file beside itself (its path + ".opened"), one per line, and ends. Its
// path and arguments are taken in full from the system (the narrow argv
// loses what the ANSI code page cannot spell, such as a Chinese folder).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/executable.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  const std::string mark = platform::ExecutablePath() + ".opened";
  std::ofstream(std::filesystem::path(std::u8string(mark.begin(), mark.end())), std::ios::app | std::ios::binary)
      << (args.empty() ? "" : args[0]) << "\n";
}

// A stand-in for a newer version of the tool, served to the self-update: it
// leaves a mark beside itself (its path + ".ran") that it ran, and ends.
// Its path is taken from the system in full (on Windows the narrow argv[0]
// loses what the ANSI code page cannot spell, such as a Chinese folder).
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/executable.h"

int main() {
  const std::string mark = platform::ExecutablePath() + ".ran";
  std::ofstream(std::filesystem::path(std::u8string(mark.begin(), mark.end()))) << "ran\n";
}

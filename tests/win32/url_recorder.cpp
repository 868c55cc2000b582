// A stand-in for the browser under Wine: the tests register it as the
// program that opens http addresses; it appends the address it was given to
// a file beside itself (its path + ".opened"), one per line, and ends.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::ofstream(std::string(argv[0]) + ".opened", std::ios::app | std::ios::binary) << (argc > 1 ? argv[1] : "") << "\n";
}

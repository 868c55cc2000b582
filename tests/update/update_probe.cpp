// A stand-in for a newer version of the tool, served to the self-update: it
// leaves a mark beside itself (its path + ".ran") that it ran, and ends.
#include <fstream>
#include <string>

int main(int, char** argv) { std::ofstream(std::string(argv[0]) + ".ran") << "ran\n"; }

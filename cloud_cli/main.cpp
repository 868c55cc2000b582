// qxtxt-cloud, the command-line way to the cloud service's objects and files.
#include <string>
#include <vector>

#include "cloud_cli/cloud_cli.h"

int main(int argc, char** argv) { return cloud_cli::RunCloudCli(std::vector<std::string>(argv + 1, argv + argc)); }

// qxtxt-cloud, the command-line way to the cloud service's objects and files.
#include "cloud_cli/cloud_cli.h"
#include "platform/arguments.h"

int main(int argc, char** argv) { return cloud_cli::RunCloudCli(platform::CommandLineArguments(argc, argv)); }

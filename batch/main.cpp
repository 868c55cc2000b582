// qxtxt-batch, the command-line front end of the two text jobs.
#include "batch/batch_run.h"
#include "platform/arguments.h"

int main(int argc, char** argv) { return batch::RunBatch(platform::CommandLineArguments(argc, argv)); }

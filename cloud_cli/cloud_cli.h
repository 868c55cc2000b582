// qxtxt-cloud from its command line to its exit status: one request to the
// cloud service through the cloud library, so that a person can keep and
// read records at the service without writing C++.
//
//   qxtxt-cloud [OPTIONS] get-config
//   qxtxt-cloud [OPTIONS] save CLASS JSON
//   qxtxt-cloud [OPTIONS] fetch CLASS ID
//   qxtxt-cloud [OPTIONS] delete CLASS ID
//   qxtxt-cloud [OPTIONS] upload FILE
//   qxtxt-cloud [OPTIONS] download URL [FILE]
//   qxtxt-cloud [OPTIONS] delete-file URL
//   qxtxt-cloud release-statement APPKEY VERSION PROGRAM
//   qxtxt-cloud [OPTIONS] publish APPKEY VERSION PROGRAM SIGNATURE [LOG]
//
// Arguments and output are UTF-8 on every system (the library's code page
// 936 texts are converted at this edge), the upload's FILE too, whose name
// the library keeps as such a text; the files this program reads or writes
// itself (a download's FILE, a release's PROGRAM and SIGNATURE) are UTF-8
// paths used as they are, as platform::CommandLineArguments hands them over.
//
// Contract: call from one thread (the program's main thread). Replies go to
// standard output (a download's bytes as they are, to FILE when given);
// messages go to standard error. Returns the exit status: 0 when the
// service did what was asked, 1 when it refused (its error text on standard
// error) or did not answer, 2 for a wrong command line (nothing sent).
#pragma once

#include <string>
#include <vector>

namespace cloud_cli {

// `args` without the program's name.
int RunCloudCli(const std::vector<std::string>& args);

}  // namespace cloud_cli

// A program for the program swap's tests: started, it leaves a file named
// "ran" beside itself, so that a test sees that the swap started it.
#include "platform/executable.h"
#include "platform/file_system.h"
#include "platform/files.h"

int main() {
  int error = 0;
  auto mark = platform::OutputFile::Create(platform::JoinPath(platform::ExecutableDirectory(), "ran"), &error);
  if (!mark) return 1;
  mark->Write("ran\n");
  return mark->Close(&error) ? 0 : 1;
}

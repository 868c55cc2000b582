/*
 * Converts each argument after the program's name from the UTF-16 command line to UTF-8, falling
 * back to argv's own bytes when the line cannot be split.
 */
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "platform/arguments.h"
#include "platform/code_page.h"

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  // LocalFree releases the split array on every return.
  std::unique_ptr<wchar_t*, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count), LocalFree);
  if (!wide) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide.get()[i])));
  }
  return arguments;
}

}  // namespace platform

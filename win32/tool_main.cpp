/*
 * Builds the Win32 toolkit from the tool's windows and starts the tool with it.
 */
#include "win32/tool_main.h"

#include "app/tool.h"
#include "app/tool_windows.h"

namespace win32 {

void RunTool(const std::function<void(Win32Toolkit&)>& started) {
  Win32Toolkit toolkit(app::ToolWindows());
  app::RunTool(toolkit, [&] {
    // An empty `started` is skipped.
    if (started) started(toolkit);
  });
}

}  // namespace win32

// The window program on Windows: the Win32 toolkit built from the tool's
// windows, handed to the tool's start-up (app/tool.h).
//
// RunTool never returns (the process ends when MainWindow is closed, or when
// the start-up ends it). Call it once, from main. `started` (may be empty)
// runs on the user-interface thread once MainWindow's created event is done,
// before the message loop starts.
#pragma once

#include <functional>

#include "win32/win32_toolkit.h"

namespace win32 {

[[noreturn]] void RunTool(const std::function<void(Win32Toolkit&)>& started = {});

}  // namespace win32

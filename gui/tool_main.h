// The window program on Qt: the application object and the Qt toolkit built
// from the tool's windows, handed to the tool's start-up (app/tool.h).
//
// RunTool never returns (the process ends when MainWindow is closed, or when
// the start-up ends it). Call it once, from main. `started` (may be empty)
// runs on the user-interface thread once MainWindow's created event is done,
// before the event loop starts; the tests drive the window through it. The
// windows carry the tool's icon.
#pragma once

#include <functional>

#include "gui/qt_toolkit.h"

namespace gui {

[[noreturn]] void RunTool(int argc, char** argv, const std::function<void(QtToolkit&)>& started = {});

}  // namespace gui

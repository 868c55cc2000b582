// The tool from process start to process end, on any toolkit.
//
// RunTool makes the process-wide state, wires every window's events to their
// handlers, runs MainWindow (its created event, then the event loop) until it
// is closed, and ends the process with exit code 0 together with any job
// still running: it never returns. Call it once, on the user-interface
// thread. `started` (may be empty) runs right after MainWindow's created
// event, before the window takes input; the tests drive the tool through it.
#pragma once

#include <functional>
#include <string_view>

#include "toolkit/toolkit.h"

namespace app {

[[noreturn]] void RunTool(toolkit::Toolkit& toolkit, const std::function<void()>& started = {});

// Hands an event of any window to its handler.
void HandleEvent(toolkit::Toolkit& toolkit, toolkit::ControlId control, toolkit::ControlEvent event,
                 std::string_view argument);

}  // namespace app

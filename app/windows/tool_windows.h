// The tool's windows, the list every toolkit is built from: MainWindow and
// UpdateWindow, each at the index of its WindowId. Constant; any thread.
#pragma once

#include "app/toolkit/control_spec.h"

namespace windows {

toolkit::WindowList ToolWindows();

}  // namespace windows

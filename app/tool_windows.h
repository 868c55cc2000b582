// The tool's windows, the list every toolkit is built from: MainWindow and
// UpdateWindow, each at the index of its WindowId. Constant; any thread.
#pragma once

#include "toolkit/control_spec.h"

namespace app {

toolkit::WindowList ToolWindows();

}  // namespace app

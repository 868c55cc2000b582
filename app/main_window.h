// The behaviour of MainWindow: its created event and its event handler.
//
// The toolkit raises the created event once, on the user-interface thread,
// before the window takes input (OnMainWindowCreated: title, cloud client,
// update check, promotion texts, file drops; the update check may end the
// process), and every control event goes to HandleMainWindowEvent on that
// thread, except the got-file event of a drop, which comes on a worker.
#pragma once

#include <string_view>

#include "toolkit/toolkit.h"

namespace app {

void OnMainWindowCreated(toolkit::Toolkit& toolkit);

// `argument` is the dropped path(s) of a got-file event, empty otherwise.
void HandleMainWindowEvent(toolkit::Toolkit& toolkit, toolkit::ControlId control, std::string_view argument);

}  // namespace app

/*
 * Builds the update window's spec from its control table.
 */
#include "update/update_window_controls.h"

namespace update_window {

QXTXT_WINDOW_SPEC(QXTXT_UPDATE_WINDOW_CONTROLS)

}  // namespace update_window

/*
 * Instantiates the window description from QXTXT_MAIN_WINDOW_CONTROLS through QXTXT_WINDOW_SPEC.
 */
#include "app/main_window_controls.h"

namespace main_window {

QXTXT_WINDOW_SPEC(QXTXT_MAIN_WINDOW_CONTROLS)

}  // namespace main_window

/*
 * Builds once a static array of both window specs, each at its WindowId's index, and returns it as
 * the list.
 */
#include "app/tool_windows.h"

#include "app/main_window_controls.h"
#include "update/update_window_controls.h"

namespace app {

// The static_assert ties each window's WindowId to its place in the array, so reordering breaks
// the build.
toolkit::WindowList ToolWindows() {
  static const toolkit::WindowSpec* const kWindows[] = {&main_window::Spec(), &update_window::Spec()};
  static_assert(main_window::kWindow == toolkit::WindowId{0} && update_window::kWindow == toolkit::WindowId{1});
  return kWindows;
}

}  // namespace app

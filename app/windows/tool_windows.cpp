/*
 * Builds once a static array of both window specs, each at its WindowId's index, and returns it as
 * the list.
 */
#include "app/windows/tool_windows.h"

#include "app/windows/main_window_controls.h"
#include "app/windows/update_window_controls.h"

namespace windows {

toolkit::WindowList ToolWindows() {
  static const toolkit::WindowSpec* const kWindows[] = {&main_window::Spec(), &update_window::Spec()};
  // The static_assert ties each window's WindowId to its position, so reordering the array fails
  // to compile.
  static_assert(main_window::kWindow == toolkit::WindowId{0} && update_window::kWindow == toolkit::WindowId{1});
  return kWindows;
}

}  // namespace windows

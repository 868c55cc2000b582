/*
 * Starts the process state, installs one event handler, runs the main window until it closes, and
 * then ends the process. The handler checks the update window first, then MainWindow itself, then
 * any control whose window is main_window::kWindow. Events of any other window are dropped.
 */
#include "app/tool.h"

#include "app/main_window.h"
#include "app/process_state.h"
#include "app/main_window_controls.h"
#include "update/update_window_controls.h"
#include "platform/process.h"
#include "update/update_window.h"

namespace app {

using toolkit::ControlEvent;

void HandleEvent(toolkit::Toolkit& toolkit, toolkit::ControlId control, ControlEvent event,
                 std::string_view argument) {
  if (control == update_window::UpdateWindow) {
    if (event == ControlEvent::kCreated) update::OnUpdateWindowCreated(toolkit);
    if (event == ControlEvent::kDestroyed) update::OnUpdateWindowDestroyed();
    return;
  }
  // Only the created event of MainWindow's own row is handled; its other events go nowhere.
  if (control == main_window::MainWindow) {
    if (event == ControlEvent::kCreated) OnMainWindowCreated(toolkit);
    return;
  }
  if (control.window == main_window::kWindow) HandleMainWindowEvent(toolkit, control, argument);
}

void RunTool(toolkit::Toolkit& toolkit, const std::function<void()>& started) {
  StartProcess();
  toolkit.SetEventHandler([&toolkit, started](toolkit::ControlId control, ControlEvent event,
                                              std::string_view argument) {
    HandleEvent(toolkit, control, event, argument);
    // started runs after OnMainWindowCreated has returned, so it finds the title, promotion texts
    // and drop registrations already in place.
    if (started && control == main_window::MainWindow && event == ControlEvent::kCreated) started();
  });
  toolkit.RunMainWindow(main_window::kWindow);
  // The exit routine runs on the way out; running jobs end with the process.
  platform::EndProcess(0);
}

}  // namespace app

#include "gui/tool_main.h"

#include <QApplication>

#include "app/tool.h"
#include "app/windows/tool_windows.h"
#include "gui/qt_setup.h"

namespace gui {

void RunTool(int argc, char** argv, const std::function<void(QtToolkit&)>& started) {
  PrepareQtApplication();
  QApplication application(argc, argv);
  QtToolkit toolkit(windows::ToolWindows());
  app::RunTool(toolkit, [&] {
    if (started) started(toolkit);
  });
}

}  // namespace gui

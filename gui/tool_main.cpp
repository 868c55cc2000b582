#include "gui/tool_main.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include "app/tool.h"
#include "app/tool_windows.h"
#include "gui/qt_setup.h"
#include "qxtxt/build_config.h"

namespace gui {

namespace {

// The tool's icon from every size the program holds.
QIcon ToolIcon() {
  QIcon icon;
  const QDir sizes(":/icon");
  for (const QString& file : sizes.entryList(QDir::Files)) icon.addFile(sizes.filePath(file));
  return icon;
}

}  // namespace

void RunTool(int argc, char** argv, const std::function<void(QtToolkit&)>& started) {
  PrepareQtApplication();
  QApplication application(argc, argv);
  // Every window shows the icon; desktops match the windows to the desktop
  // entry of an installed program by its name.
  QApplication::setWindowIcon(ToolIcon());
  QGuiApplication::setDesktopFileName(build_config::kAppId);
  QtToolkit toolkit(app::ToolWindows());
  app::RunTool(toolkit, [&] {
    if (started) started(toolkit);
  });
}

}  // namespace gui

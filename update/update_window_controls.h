// UpdateWindow, the self-update dialog, described as data.
//
// It shows the update log and the download's progress; the version check at
// start-up (update_check.h) opens it as a modal dialog over the main window
// when the service announces a newer version. The table is constant; any
// thread may read it.
#pragma once

#include "toolkit/window_table.h"

// X(name, kind, parent, left, top, width, height, text, style, tag, event)
// clang-format off
#define QXTXT_UPDATE_WINDOW_CONTROLS(X) \
  X(UpdateWindow, Window, UpdateWindow, 50, 50, 644, 317, "自动更新", kPlain, 0, None) \
  X(透明标签1, Label, UpdateWindow, 16, 16, 100, 24, "下载进度", kPlain, 0, None) \
  X(进度条1, ProgressBar, UpdateWindow, 16, 46, 608, 24, "", kPlain, 0, None) \
  X(透明标签2, Label, UpdateWindow, 16, 80, 100, 24, "更新日志", kPlain, 0, None) \
  X(编辑框1, EditBox, UpdateWindow, 16, 112, 608, 160, "", kMultiLine | kReadOnly | kVerticalOnly, 0, None)
// clang-format on

namespace update_window {

inline constexpr toolkit::WindowId kWindow{1};

QXTXT_WINDOW_CONTROL_NAMES(QXTXT_UPDATE_WINDOW_CONTROLS)

}  // namespace update_window

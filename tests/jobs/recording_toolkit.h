// An in-memory toolkit that lets a test act while a job reads the window or
// appends to it, and records what the job enables and disables.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "toolkit/in_memory_toolkit.h"
#include "app/tool_windows.h"

namespace jobs {

class RecordingToolkit : public toolkit::InMemoryToolkit {
 public:
  RecordingToolkit() : InMemoryToolkit(app::ToolWindows()) {}
  // Called before every read of a control's text by the job, and before
  // every append (which it may make fail by throwing).
  std::function<void(RecordingToolkit&, toolkit::ControlId)> on_read;
  std::function<void(toolkit::ControlId)> on_append;
  std::vector<std::pair<toolkit::ControlId, bool>> enabled_changes;

  text::Text ReadControlText(toolkit::ControlId control) override {
    if (on_read) on_read(*this, control);
    return InMemoryToolkit::ReadControlText(control);
  }
  toolkit::SharedText ReadControlTextShared(toolkit::ControlId control) override {
    if (on_read) on_read(*this, control);
    return InMemoryToolkit::ReadControlTextShared(control);
  }
  const text::Text& ReadControlTextAgain(toolkit::ControlId control, toolkit::ControlTextCopy& copy) override {
    if (on_read) on_read(*this, control);
    return InMemoryToolkit::ReadControlTextAgain(control, copy);
  }
  void AppendEditText(toolkit::ControlId control, std::string_view text) override {
    if (on_append) on_append(control);
    InMemoryToolkit::AppendEditText(control, text);
  }
  void SetControlEnabled(toolkit::ControlId control, bool enabled) override {
    enabled_changes.emplace_back(control, enabled);
    InMemoryToolkit::SetControlEnabled(control, enabled);
  }
};

}  // namespace jobs

// The Qt 6 Widgets toolkit: MainWindow as real widgets over the control
// model of the in-memory toolkit.
//
// The model stays the source of truth. Workers change it directly; the
// widgets follow on the user-interface thread at screen rate. A multi-line
// box is a TextBoxView, which shows the model's text itself and learns a
// long one in slices of a few milliseconds, so that a job appending millions
// of pieces neither waits for the widgets nor stalls the event loop. User
// edits flow back at once: check boxes, radio buttons and both kinds of box.
//
// Threads: construct, Show and destroy on the user-interface thread (the one
// running QApplication). The toolkit operations may be called from any
// thread; those that need the screen (clipboard, shell, message box, web view)
// run on the user-interface thread and wait for it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <vector>

#include "app/toolkit/in_memory_toolkit.h"

namespace gui {

class QtToolkit : public QObject, public toolkit::InMemoryToolkit, private toolkit::ModelView {
 public:
  QtToolkit();
  ~QtToolkit() override;

  QWidget* Window() const { return window_; }
  QWidget* Widget(toolkit::ControlId control) const { return widgets_[control.index]; }
  void Show();
  // Copies every pending model change into the widgets now, however long
  // that takes (tests, screenshots).
  void SyncAll();
  // Whether every widget shows its control's current state.
  bool WidgetsCaughtUp() const;

  void SetClipboardText(std::string_view text) override;
  void OpenUrl(std::string_view text) override;
  int ShowMessageBox(std::string_view text, std::string_view caption) override;
  bool RegisterFileDrop(toolkit::ControlId drop_object, toolkit::ControlId edit_box) override;
  void SetBrowserAddress(toolkit::ControlId web_view, std::string_view address) override;

 private:
  void ControlChanged(toolkit::ControlId control) override;

  void BuildWidgets();
  QWidget* MakeWidget(toolkit::ControlId control, QWidget* parent);
  void ConnectUserInput(toolkit::ControlId control, QWidget* widget);
  void Sync(bool without_budget);
  void Apply(toolkit::ControlId control);
  void RunOnUiThread(const std::function<void()>& work);
  toolkit::ControlModel& MainModel() { return Model(toolkit::WindowId::kMainWindow); }

  QWidget* window_ = nullptr;
  std::vector<QPointer<QWidget>> widgets_;
  std::atomic<bool> sync_scheduled_{false};
};

}  // namespace gui

// The Qt 6 Widgets toolkit: the program's windows as real widgets over the
// control models of the in-memory toolkit. The first window of the list is
// the main window; the others are built hidden and shown as modal dialogs.
//
// The model stays the source of truth. Workers change it directly; the
// widgets follow on the user-interface thread at screen rate. A multi-line
// box is a TextBoxView, which shows the model's text itself and learns a
// long one in slices of a few milliseconds, so that a job appending millions
// of pieces neither waits for the widgets nor stalls the event loop. User
// edits flow back at once: check boxes, radio buttons and both kinds of box.
//
// Threads: construct, Show, run windows and destroy on the user-interface
// thread (the one running QApplication). The toolkit operations may be called
// from any thread; those that need the screen (clipboard, shell, message box,
// web view) run on the user-interface thread and wait for it, progress bars
// follow without waiting.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <vector>

#include "toolkit/in_memory_toolkit.h"

namespace gui {

class QtToolkit : public QObject, public toolkit::InMemoryToolkit, private toolkit::ModelView {
 public:
  explicit QtToolkit(toolkit::WindowList windows);
  ~QtToolkit() override;

  // A window's top-level widget; without an argument the main window's.
  QWidget* Window(toolkit::WindowId window = toolkit::WindowId{0}) const;
  QWidget* Widget(toolkit::ControlId control) const;
  // Shows the main window.
  void Show() { ShowWindow(toolkit::WindowId{0}); }
  // Copies every pending model change into the widgets now, however long
  // that takes (tests, screenshots).
  void SyncAll();
  // Whether every widget shows its control's current state.
  bool WidgetsCaughtUp() const;

  void SetClipboardText(std::string_view text) override;
  int ShowMessageBox(std::string_view text, std::string_view caption) override;
  bool RegisterFileDrop(toolkit::ControlId drop_object, toolkit::ControlId edit_box) override;
  void SetProgressRange(toolkit::ControlId bar, int minimum, int maximum) override;
  void SetProgressPosition(toolkit::ControlId bar, int position) override;
  void RunMainWindow(toolkit::WindowId window) override;
  void RunModalWindow(toolkit::WindowId window, toolkit::WindowId owner) override;
  void CloseWindow(toolkit::WindowId window) override;

 protected:
  void OpenWebAddress(std::string_view address) override;
  void ShowWebPage(toolkit::ControlId web_view, std::string_view address) override;

 private:
  void ControlChanged(toolkit::ControlId control) override;

  void BuildWindow(toolkit::WindowId window);
  void ShowWindow(toolkit::WindowId window);
  QWidget* MakeWidget(toolkit::ControlId control, QWidget* parent);
  void ConnectUserInput(toolkit::ControlId control, QWidget* widget);
  void Sync(bool without_budget);
  void Apply(toolkit::ControlId control);
  void RunOnUiThread(const std::function<void()>& work);
  void PostToUiThread(std::function<void()> work);

  std::vector<std::vector<QPointer<QWidget>>> widgets_;  // [window][control]
  std::atomic<bool> sync_scheduled_{false};
};

}  // namespace gui

// The toolkit as a thread-safe model of the controls, without a screen.
//
// Built from the program's list of windows, one ControlModel per window.
// Used by tests and headless runs, and the base of the batch program's
// toolkit and of the Qt and Win32 toolkits, which add widgets or Windows
// controls that mirror the same models. The platform services that have no
// meaning without a screen are recorded instead: the clipboard text, the
// opened addresses, the message boxes shown (answered with a preset button),
// the browser addresses, the progress bars' ranges and positions.
//
// Events: the event handler receives the events that RaiseEvent and
// RaiseWindowEvent report; a front end raises them for user actions, a test
// raises them in place of a user. Handlers run on the thread that raises.
// Without a screen, RunMainWindow and RunModalWindow raise the created
// event, then wait until some thread calls CloseWindow for that window.
//
// Drops a user makes in a front end keep the user's order
// (RaiseDropInOrder): a file of a hundred megabytes loads on a worker, yet
// what the user did after the drop comes after it.
//
// Threads: every member may be called from any thread. WaitForWorkers blocks
// until every worker started through StartWorkerThread (or for a drop) has
// returned (a worker the system could not start does not count); the
// destructor waits for them too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/box_editor.h"
#include "toolkit/control_model.h"
#include "toolkit/toolkit.h"

namespace toolkit {

class InMemoryToolkit : public Toolkit {
 public:
  explicit InMemoryToolkit(WindowList windows);
  ~InMemoryToolkit() override;

  ControlModel& Model(WindowId window) { return *models_[static_cast<size_t>(window)]; }

  void SetEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
  // Reports the event of `control` (its row's event) to the handler.
  // Got-file events reach it only for a drop object that RegisterFileDrop
  // wired to a box, and only while that box is enabled: a box that a running
  // job has disabled refuses drops.
  void RaiseEvent(ControlId control, std::string_view argument = {});
  // Reports kCreated or kDestroyed of `window` (on its own row).
  void RaiseWindowEvent(WindowId window, ControlEvent event);
  // Ends the wait of RunMainWindow or RunModalWindow for `window`; any thread.
  virtual void CloseWindow(WindowId window);
  // A user's drop on the box of `drop_object`, from a front end's user-interface
  // thread. Its got-file event runs on a worker (a file of a hundred megabytes
  // takes a while to read and decode), and the text it writes into the box
  // lands only if the user did nothing to the box after the drop: no later
  // drop on it and no change of its text (a clear, a sample, typing); else it
  // gives way. Until it has landed or given way, reads of the box's text wait
  // for it, so that a job started after the drop works on the dropped text.
  // Nothing happens for a drop object that takes no drops now.
  void RaiseDropInOrder(ControlId drop_object, std::string paths);
  bool AcceptsDrops(ControlId drop_object);
  // The drop object wired to `edit_box`, if any.
  bool DropObjectOf(ControlId edit_box, ControlId* drop_object);
  // What a front end's multi-line box `edit_box` tells this toolkit: its
  // edits raise its text-changed event (when its row has one), dropped files
  // go to its drop object (RaiseDropInOrder), and its background work runs
  // as a worker of this toolkit.
  BoxHooks HooksOfBox(ControlId edit_box);

  bool IsEnabled(ControlId control);
  void WaitForWorkers();

  std::string ClipboardText();
  std::vector<std::string> OpenedUrls();
  std::string BrowserAddress(ControlId web_view);
  void SetMessageBoxAnswer(int button) { message_box_answer_ = button; }
  std::vector<std::string> MessageBoxesShown();
  struct Progress {
    int minimum = 0, maximum = 100, position = 0;
    std::vector<int> positions;  // every position set, in order
  };
  Progress ProgressOf(ControlId bar);

  text::Text ReadControlText(ControlId control) override;
  SharedText ReadControlTextShared(ControlId control) override {
    AwaitDropInto(control);
    return ModelOf(control).ReadShared(control);
  }
  const text::Text& ReadControlTextAgain(ControlId control, ControlTextCopy& copy) override {
    AwaitDropInto(control);
    if (copy.control != control) copy = ControlTextCopy{{}, control, 0};
    ModelOf(control).ReadTextIfChanged(control, copy.version, copy.text);
    return copy.text;
  }
  void WriteControlText(ControlId control, std::string_view text) override;
  void SetControlEnabled(ControlId control, bool enabled) override;
  bool IsTicked(ControlId control) override { return ModelOf(control).IsTicked(control); }
  void SetTicked(ControlId control, bool ticked) override;
  uint32_t ReadTicks(std::span<const ControlId> controls) override {
    return controls.empty() ? 0 : ModelOf(controls[0]).ReadTicks(controls);
  }
  void AppendEditText(ControlId control, std::string_view text) override;
  TaggedControl FindControlByTag(WindowId window, int tag) override { return Model(window).FindByTag(tag); }
  void SetClipboardText(std::string_view text) override;
  int ShowMessageBox(std::string_view text, std::string_view caption) override;
  void StartWorkerThread(std::function<void()> routine) override;
  bool RegisterFileDrop(ControlId drop_object, ControlId edit_box) override;
  void SetProgressRange(ControlId bar, int minimum, int maximum) override;
  void SetProgressPosition(ControlId bar, int position) override;
  void RunMainWindow(WindowId window) override;
  void RunModalWindow(WindowId window, WindowId owner) override;

 protected:
  void OpenWebAddress(std::string_view address) override;
  void ShowWebPage(ControlId web_view, std::string_view address) override;
  ControlModel& ModelOf(ControlId control) { return Model(control.window); }
  size_t WindowCount() const { return models_.size(); }
  // Calls `visit` with every control of every window, in table order.
  template <typename Visit>
  void ForEachControl(Visit visit) const {
    for (size_t w = 0; w < models_.size(); ++w) {
      const size_t count = models_[w]->Spec().controls.size();
      for (size_t i = 0; i < count; ++i) visit(ControlId{WindowId(w), uint16_t(i)});
    }
  }

 private:
  struct DropLoad;
  struct WorkerCount;
  // Counts the worker in before it starts; false when it could not start.
  bool StartCountedWorker(std::function<void()> routine);
  static void WorkerEnded(WorkerCount& count);
  void RunUntilClosed(WindowId window);
  void WriteDroppedText(const DropLoad& load, std::string_view text);
  void DropSettled(ControlId box);
  // Returns once no drop into `box` is loading: at once, without a lock, when
  // no drop is loading anywhere.
  void AwaitDropInto(ControlId box) {
    if (drops_loading_.load(std::memory_order_acquire) != 0) AwaitDropSettled(box);
  }
  void AwaitDropSettled(ControlId box);

  // The drop that the calling worker loads, if it loads one: its writes into
  // the drop's box are the drop's. A plain pointer, which needs no destructor
  // when the thread ends.
  static thread_local const DropLoad* loading_drop_;

  std::vector<std::unique_ptr<ControlModel>> models_;
  EventHandler handler_;

  // The count of running workers, shared with each of them: a worker's last
  // step is to count itself out, and what it touches then must outlive a
  // toolkit destroyed the moment the count reaches zero (the Windows
  // threads library still reads a mutex just after it has let it go).
  struct WorkerCount {
    std::mutex mutex;
    std::condition_variable none_left;
    int running = 0;
  };
  const std::shared_ptr<WorkerCount> workers_ = std::make_shared<WorkerCount>();

  std::mutex mutex_;  // guards the records below
  std::string clipboard_;
  std::vector<std::string> opened_urls_;
  std::vector<std::string> message_boxes_;
  std::vector<std::pair<ControlId, ControlId>> drops_;  // (edit box, drop object)
  std::vector<std::pair<ControlId, uint64_t>> drop_numbers_;  // per box: the number of its last drop
  std::vector<std::pair<ControlId, int>> drops_loading_into_;  // per box
  std::atomic<int> drops_loading_{0};
  std::condition_variable drop_settled_;
  std::vector<std::pair<ControlId, std::string>> browser_addresses_;
  std::vector<std::pair<ControlId, Progress>> progress_;
  std::condition_variable window_closed_;
  std::vector<WindowId> closed_windows_;
  int message_box_answer_ = 1;
};

}  // namespace toolkit

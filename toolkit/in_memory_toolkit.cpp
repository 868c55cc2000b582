#include "toolkit/in_memory_toolkit.h"

#include <algorithm>

#include "platform/threads.h"

namespace toolkit {

namespace {

// The record kept for `control` in a list of (control, record) pairs, added
// when there is none yet.
template <typename Record>
Record& RecordOf(std::vector<std::pair<ControlId, Record>>& records, ControlId control) {
  for (auto& [id, record] : records) {
    if (id == control) return record;
  }
  return records.emplace_back(control, Record{}).second;
}

}  // namespace

// A drop being loaded: its box, its number among the drops on the box, and
// the mark of the box's text when it was made.
struct InMemoryToolkit::DropLoad {
  ControlId box;
  uint64_t number;
  uint64_t version;
};

thread_local const InMemoryToolkit::DropLoad* InMemoryToolkit::loading_drop_ = nullptr;

InMemoryToolkit::InMemoryToolkit(WindowList windows) {
  for (const WindowSpec* window : windows) models_.push_back(std::make_unique<ControlModel>(*window));
}

InMemoryToolkit::~InMemoryToolkit() { WaitForWorkers(); }

void InMemoryToolkit::RaiseEvent(ControlId control, std::string_view argument) {
  if (!handler_) return;
  if (ModelOf(control).SpecOf(control).kind == ControlKind::kDropObject && !AcceptsDrops(control)) return;
  handler_(control, ModelOf(control).SpecOf(control).event, argument);
}

void InMemoryToolkit::RaiseDropInOrder(ControlId drop_object, std::string paths) {
  if (!handler_ || !AcceptsDrops(drop_object)) return;
  DropLoad load;
  {
    std::lock_guard lock(mutex_);
    load.box = std::find_if(drops_.begin(), drops_.end(), [&](const auto& drop) { return drop.second == drop_object; })
                   ->first;
    load.number = ++RecordOf(drop_numbers_, load.box);
    load.version = ModelOf(load.box).TextVersion(load.box);
    ++RecordOf(drops_loading_into_, load.box);
    ++drops_loading_;
  }
  // The box may be disabled by now (a job started after the drop): the drop
  // was taken when it was made, so the handler is called without a look.
  const bool started = StartCountedWorker([this, drop_object, paths = std::move(paths), load] {
    loading_drop_ = &load;
    handler_(drop_object, ModelOf(drop_object).SpecOf(drop_object).event, paths);
    loading_drop_ = nullptr;
    DropSettled(load.box);
  });
  if (!started) DropSettled(load.box);
}

// Under the lock: a later drop takes its number and the text's mark under it
// too, so none can come between the look and the write.
void InMemoryToolkit::WriteDroppedText(const DropLoad& load, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (RecordOf(drop_numbers_, load.box) != load.number) return;  // a later drop on the box
  ModelOf(load.box).WriteTextIfUnchanged(load.box, load.version, text);
}

void InMemoryToolkit::DropSettled(ControlId box) {
  std::lock_guard lock(mutex_);
  --RecordOf(drops_loading_into_, box);
  --drops_loading_;
  drop_settled_.notify_all();
}

void InMemoryToolkit::AwaitDropSettled(ControlId box) {
  std::unique_lock lock(mutex_);
  drop_settled_.wait(lock, [&] { return RecordOf(drops_loading_into_, box) == 0; });
}

void InMemoryToolkit::RaiseWindowEvent(WindowId window, ControlEvent event) {
  if (handler_) handler_(ControlId{window, 0}, event, {});
}

void InMemoryToolkit::CloseWindow(WindowId window) {
  std::lock_guard lock(mutex_);
  closed_windows_.push_back(window);
  window_closed_.notify_all();
}

void InMemoryToolkit::RunUntilClosed(WindowId window) {
  RaiseWindowEvent(window, ControlEvent::kCreated);
  {
    std::unique_lock lock(mutex_);
    window_closed_.wait(lock, [&] {
      return std::find(closed_windows_.begin(), closed_windows_.end(), window) != closed_windows_.end();
    });
    std::erase(closed_windows_, window);
  }
  RaiseWindowEvent(window, ControlEvent::kDestroyed);
}

void InMemoryToolkit::RunMainWindow(WindowId window) { RunUntilClosed(window); }

void InMemoryToolkit::RunModalWindow(WindowId window, WindowId) { RunUntilClosed(window); }

bool InMemoryToolkit::AcceptsDrops(ControlId drop_object) {
  std::lock_guard lock(mutex_);
  for (auto& [box, object] : drops_) {
    if (object == drop_object) return ModelOf(box).IsEnabled(box);
  }
  return false;
}

bool InMemoryToolkit::DropObjectOf(ControlId edit_box, ControlId* drop_object) {
  std::lock_guard lock(mutex_);
  for (auto& [box, object] : drops_) {
    if (box == edit_box) {
      *drop_object = object;
      return true;
    }
  }
  return false;
}

BoxHooks InMemoryToolkit::HooksOfBox(ControlId edit_box) {
  BoxHooks hooks;
  if (ModelOf(edit_box).SpecOf(edit_box).event == ControlEvent::kTextChanged) {
    hooks.edited = [this, edit_box] { RaiseEvent(edit_box); };
  }
  hooks.accepts_files = [this, edit_box] {
    ControlId drop_object;
    return DropObjectOf(edit_box, &drop_object) && AcceptsDrops(drop_object);
  };
  // A dropped file of a hundred megabytes is read and decoded by a worker,
  // so the window stays responsive while it loads; what the user does next
  // still comes after the drop.
  hooks.files_dropped = [this, edit_box](std::string_view paths) {
    ControlId drop_object;
    if (DropObjectOf(edit_box, &drop_object)) RaiseDropInOrder(drop_object, std::string(paths));
  };
  hooks.run_in_background = [this](std::function<void()> work) { StartWorkerThread(std::move(work)); };
  return hooks;
}

bool InMemoryToolkit::IsEnabled(ControlId control) { return ModelOf(control).IsEnabled(control); }

void InMemoryToolkit::WaitForWorkers() {
  std::unique_lock lock(workers_->mutex);
  workers_->none_left.wait(lock, [this] { return workers_->running == 0; });
}

std::string InMemoryToolkit::ClipboardText() {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

std::vector<std::string> InMemoryToolkit::OpenedUrls() {
  std::lock_guard lock(mutex_);
  return opened_urls_;
}

std::string InMemoryToolkit::BrowserAddress(ControlId web_view) {
  std::lock_guard lock(mutex_);
  return RecordOf(browser_addresses_, web_view);
}

std::vector<std::string> InMemoryToolkit::MessageBoxesShown() {
  std::lock_guard lock(mutex_);
  return message_boxes_;
}

text::Text InMemoryToolkit::ReadControlText(ControlId control) {
  AwaitDropInto(control);
  return ModelOf(control).ReadText(control);
}

void InMemoryToolkit::WriteControlText(ControlId control, std::string_view text) {
  if (loading_drop_ != nullptr && loading_drop_->box == control) return WriteDroppedText(*loading_drop_, text);
  ModelOf(control).WriteText(control, text);
}

void InMemoryToolkit::SetControlEnabled(ControlId control, bool enabled) {
  ModelOf(control).SetEnabled(control, enabled);
}


void InMemoryToolkit::SetTicked(ControlId control, bool ticked) { ModelOf(control).SetTicked(control, ticked); }

void InMemoryToolkit::AppendEditText(ControlId control, std::string_view text) {
  ModelOf(control).AppendText(control, text);
}


void InMemoryToolkit::SetClipboardText(std::string_view text) {
  std::lock_guard lock(mutex_);
  clipboard_ = text;
}

void InMemoryToolkit::OpenWebAddress(std::string_view address) {
  std::lock_guard lock(mutex_);
  opened_urls_.emplace_back(address);
}

int InMemoryToolkit::ShowMessageBox(std::string_view text, std::string_view caption) {
  std::lock_guard lock(mutex_);
  message_boxes_.push_back(std::string(caption) + ": " + std::string(text));
  return message_box_answer_;
}

void InMemoryToolkit::StartWorkerThread(std::function<void()> routine) { StartCountedWorker(std::move(routine)); }

// A worker is counted before it starts, so that its end cannot come first,
// and counted out again when it could not start.
bool InMemoryToolkit::StartCountedWorker(std::function<void()> routine) {
  {
    std::lock_guard lock(workers_->mutex);
    ++workers_->running;
  }
  bool started = platform::StartDetachedThread([count = workers_, routine = std::move(routine)]() mutable {
    routine();
    routine = nullptr;  // what it holds goes while the toolkit is still there
    WorkerEnded(*count);
  });
  if (!started) WorkerEnded(*workers_);
  return started;
}

void InMemoryToolkit::WorkerEnded(WorkerCount& count) {
  std::lock_guard lock(count.mutex);
  if (--count.running == 0) count.none_left.notify_all();
}

bool InMemoryToolkit::RegisterFileDrop(ControlId drop_object, ControlId edit_box) {
  if (ModelOf(drop_object).SpecOf(drop_object).kind != ControlKind::kDropObject ||
      ModelOf(edit_box).SpecOf(edit_box).kind != ControlKind::kEditBox) {
    return false;
  }
  std::lock_guard lock(mutex_);
  drops_.emplace_back(edit_box, drop_object);
  return true;
}

InMemoryToolkit::Progress InMemoryToolkit::ProgressOf(ControlId bar) {
  std::lock_guard lock(mutex_);
  return RecordOf(progress_, bar);
}

void InMemoryToolkit::SetProgressRange(ControlId bar, int minimum, int maximum) {
  std::lock_guard lock(mutex_);
  Progress& progress = RecordOf(progress_, bar);
  progress.minimum = minimum;
  progress.maximum = maximum;
}

void InMemoryToolkit::SetProgressPosition(ControlId bar, int position) {
  std::lock_guard lock(mutex_);
  Progress& progress = RecordOf(progress_, bar);
  progress.position = position;
  progress.positions.push_back(position);
}

void InMemoryToolkit::ShowWebPage(ControlId web_view, std::string_view address) {
  std::lock_guard lock(mutex_);
  RecordOf(browser_addresses_, web_view) = address;
}

}  // namespace toolkit

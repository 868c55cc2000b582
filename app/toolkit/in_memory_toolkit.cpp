/*
 * Keeps the main window's controls in a ControlModel and records what would otherwise appear on
 * screen, such as clipboard text, opened URLs, message boxes and web view addresses, for callers
 * to read back. Control calls go to the model ModelOf picks, while the recorded lists, drop
 * registrations and worker count share one mutex. Drop events reach the handler only through an
 * enabled, registered edit box, and the destructor waits until every started worker has ended.
 */
#include "app/toolkit/in_memory_toolkit.h"

#include "app/toolkit/main_window_controls.h"
#include "platform/threads.h"

namespace toolkit {

InMemoryToolkit::InMemoryToolkit() : main_window_(std::make_unique<ControlModel>(main_window::Spec())) {}

// Worker routines capture this and call WorkerEnded, so the object must not go away before the
// last of them ends.
InMemoryToolkit::~InMemoryToolkit() { WaitForWorkers(); }

void InMemoryToolkit::RaiseEvent(ControlId control, std::string_view argument) {
  if (!handler_) return;
  // A drop on an unregistered drop object, or on one whose edit box is disabled, never reaches the
  // handler.
  if (ModelOf(control).SpecOf(control).kind == ControlKind::kDropObject && !AcceptsDrops(control)) return;
  handler_(control, argument);
}

bool InMemoryToolkit::AcceptsDrops(ControlId drop_object) {
  std::lock_guard lock(mutex_);
  // The first registration naming this drop object decides; an unregistered one accepts nothing.
  for (auto& [box, object] : drops_) {
    if (object == drop_object) return ModelOf(box).IsEnabled(box);
  }
  return false;
}

bool InMemoryToolkit::DropObjectOf(ControlId edit_box, ControlId* drop_object) {
  std::lock_guard lock(mutex_);
  // On no match, drop_object is left untouched and false is returned.
  for (auto& [box, object] : drops_) {
    if (box == edit_box) {
      *drop_object = object;
      return true;
    }
  }
  return false;
}

bool InMemoryToolkit::IsEnabled(ControlId control) { return ModelOf(control).IsEnabled(control); }

void InMemoryToolkit::WaitForWorkers() {
  std::unique_lock lock(mutex_);
  workers_done_.wait(lock, [this] { return running_workers_ == 0; });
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
  for (auto& [view, address] : browser_addresses_) {
    if (view == web_view) return address;
  }
  return {};
}

std::vector<std::string> InMemoryToolkit::MessageBoxesShown() {
  std::lock_guard lock(mutex_);
  return message_boxes_;
}

text::Text InMemoryToolkit::ReadControlText(ControlId control) { return ModelOf(control).ReadText(control); }

void InMemoryToolkit::WriteControlText(ControlId control, std::string_view text) {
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

void InMemoryToolkit::OpenUrl(std::string_view text) {
  std::lock_guard lock(mutex_);
  opened_urls_.emplace_back(text);
}

int InMemoryToolkit::ShowMessageBox(std::string_view text, std::string_view caption) {
  std::lock_guard lock(mutex_);
  // Recorded as "caption: text"; the answer is the preset message_box_answer_, whatever was asked.
  message_boxes_.push_back(std::string(caption) + ": " + std::string(text));
  return message_box_answer_;
}

// A worker is counted before it starts, so that its end cannot come first,
// and counted out again when it could not start.
void InMemoryToolkit::StartWorkerThread(std::function<void()> routine) {
  {
    std::lock_guard lock(mutex_);
    ++running_workers_;
  }
  bool started = platform::StartDetachedThread([this, routine = std::move(routine)] {
    routine();
    WorkerEnded();
  });
  // A thread that never started still counts down, so WaitForWorkers is not left waiting for it.
  if (!started) WorkerEnded();
}

void InMemoryToolkit::WorkerEnded() {
  std::lock_guard lock(mutex_);
  // Only the last worker to end wakes the waiters.
  if (--running_workers_ == 0) workers_done_.notify_all();
}

bool InMemoryToolkit::RegisterFileDrop(ControlId drop_object, ControlId edit_box) {
  // Pairs of the wrong kinds are refused and nothing is recorded; a second registration of the
  // same edit box goes unseen by DropObjectOf, which takes the first.
  if (ModelOf(drop_object).SpecOf(drop_object).kind != ControlKind::kDropObject ||
      ModelOf(edit_box).SpecOf(edit_box).kind != ControlKind::kEditBox) {
    return false;
  }
  std::lock_guard lock(mutex_);
  drops_.emplace_back(edit_box, drop_object);
  return true;
}

void InMemoryToolkit::SetBrowserAddress(ControlId web_view, std::string_view address) {
  std::lock_guard lock(mutex_);
  // An existing address for the view is replaced; the first call for a view appends it.
  for (auto& [view, current] : browser_addresses_) {
    if (view == web_view) {
      current = address;
      return;
    }
  }
  browser_addresses_.emplace_back(web_view, std::string(address));
}

}  // namespace toolkit

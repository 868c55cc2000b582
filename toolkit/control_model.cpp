#include "toolkit/control_model.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "toolkit/block_text.h"
#include "toolkit/line_ends.h"
#include "platform/code_page.h"

namespace toolkit {

namespace {

// The lock of one control's text: an atomic flag; a thread that finds it
// held gives up its time slice until it is free. Taken and released without
// contention it costs one atomic exchange and one store, against two library
// calls of a mutex: a job appends several pieces for every line, and every
// append takes it. It is held only while a text is changed or copied.
class TextLock {
 public:
  void lock() {
    while (held_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  bool try_lock() { return !held_.test_and_set(std::memory_order_acquire); }
  void unlock() { held_.clear(std::memory_order_release); }

 private:
  std::atomic_flag held_;
};

}  // namespace

struct ControlModel::State {
  TextLock mutex;
  BlockText text;
  uint64_t generation = 0;
  size_t written_length = 0;  // the length right after the last replace
  // The text ends in a CR LF made from a lone CR that ended the last append;
  // an LF starting the next append belongs to it.
  bool ends_with_lone_cr = false;
  std::atomic<bool> enabled{true};
  std::atomic<bool> changed{false};
};

namespace {

bool IsMultiLine(const ControlSpec& spec) {
  return spec.kind == ControlKind::kEditBox && (spec.style & kMultiLine);
}

std::string_view AsBytes(std::u8string_view utf8) {
  return {reinterpret_cast<const char*>(utf8.data()), utf8.size()};
}

// The largest cut in [from, limit] that falls between characters and not
// between the CR and LF of a line end. `from` is a character start. Only
// the run of lead-range bytes in front of the limit decides (every byte
// below 0x80 ends a character), so a cut costs the same for any size.
size_t CutPoint(std::string_view text, size_t from, size_t limit) {
  if (limit >= text.size()) return text.size();
  size_t run_start = limit;
  while (run_start > from && text::IsLeadByte(text[run_start - 1])) --run_start;
  size_t i = (limit - run_start) % 2 == 0 ? limit : limit - 1;  // else the limit is a second byte
  if (i > from && text[i - 1] == '\r' && text[i] == '\n') ++i;
  if (i == from) i = std::min(text.size(), from + 2);  // always make progress
  return i;
}

}  // namespace

ControlModel::ControlModel(const WindowSpec& spec)
    : spec_(spec), states_(new State[spec.controls.size()]), ticks_(new std::atomic<bool>[spec.controls.size()]),
      versions_(new std::atomic<uint64_t>[spec.controls.size()]) {
  const TaggedControl not_found{ControlId{spec.id, 0}, spec.controls[0].kind, false};
  by_tag_.assign(1, not_found);
  for (size_t i = 0; i < spec.controls.size(); ++i) {
    const ControlSpec& control = spec.controls[i];
    State& state = states_[i];
    text::Text text = platform::Utf8ToCp936(AsBytes(control.text));
    state.text.Append(IsMultiLine(control) ? WithCrLfLineEnds(std::move(text)) : std::move(text));
    state.written_length = state.text.size();
    ticks_[i] = (control.style & kTicked) != 0;
    versions_[i] = 1;
    if (control.tag > 0) {
      if (by_tag_.size() <= size_t(control.tag)) by_tag_.resize(control.tag + 1, not_found);
      if (!by_tag_[control.tag].found) by_tag_[control.tag] = {ControlId{spec.id, uint16_t(i)}, control.kind, true};
    }
  }
}

ControlModel::~ControlModel() = default;

ControlModel::State& ControlModel::StateOf(ControlId control) const { return states_[control.index]; }

void ControlModel::Changed(ControlId control) {
  State& state = StateOf(control);
  // A load first: appending in a loop must not cost an atomic exchange each.
  if (state.changed.load(std::memory_order_relaxed)) return;
  if (!state.changed.exchange(true) && view_) view_->ControlChanged(control);
}

text::Text ControlModel::ReadText(ControlId control) {
  State& state = StateOf(control);
  std::lock_guard lock(state.mutex);
  return state.text.ToText();
}

SharedText ControlModel::ReadShared(ControlId control) {
  State& state = StateOf(control);
  std::lock_guard lock(state.mutex);
  return state.text.Share();
}

void ControlModel::CopyText(ControlId control, uint64_t& version, text::Text& text) {
  State& state = StateOf(control);
  std::lock_guard lock(state.mutex);
  text = state.text.ToText();
  version = versions_[control.index].load(std::memory_order_relaxed);
}

void ControlModel::TextChanged(ControlId control) {
  std::atomic<uint64_t>& version = versions_[control.index];
  version.store(version.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Inlined: a job appends several pieces for every line.
[[gnu::always_inline]] inline void ControlModel::StoreText(State& state, const ControlSpec& spec, std::string_view text,
                                                           bool append) {
  if (!append) {
    state.text.Clear();
    state.ends_with_lone_cr = false;
    ++state.generation;
  }
  if (IsMultiLine(spec)) {
    state.text.AppendLines(text, state.ends_with_lone_cr);
  } else {
    state.text.Append(text);
  }
  if (!append) state.written_length = state.text.size();
}

void ControlModel::WriteText(ControlId control, std::string_view text) {
  State& state = StateOf(control);
  {
    std::lock_guard lock(state.mutex);
    StoreText(state, SpecOf(control), text, false);
    TextChanged(control);
  }
  Changed(control);
}

bool ControlModel::WriteTextIfUnchanged(ControlId control, uint64_t version, std::string_view text) {
  State& state = StateOf(control);
  {
    std::lock_guard lock(state.mutex);
    if (versions_[control.index].load(std::memory_order_relaxed) != version) return false;
    StoreText(state, SpecOf(control), text, false);
    TextChanged(control);
  }
  Changed(control);
  return true;
}

void ControlModel::AppendText(ControlId control, std::string_view text) {
  if (SpecOf(control).kind != ControlKind::kEditBox) return;
  State& state = StateOf(control);
  {
    std::lock_guard lock(state.mutex);
    StoreText(state, SpecOf(control), text, true);
    TextChanged(control);
  }
  Changed(control);
}

bool ControlModel::IsEnabled(ControlId control) const {
  return StateOf(control).enabled.load(std::memory_order_acquire);
}

void ControlModel::SetEnabled(ControlId control, bool enabled) {
  StateOf(control).enabled.store(enabled, std::memory_order_release);
  Changed(control);
}

void ControlModel::SetTicked(ControlId control, bool ticked) {
  const ControlSpec& spec = SpecOf(control);
  if (spec.kind == ControlKind::kCheckBox) {
    ticks_[control.index].store(ticked, std::memory_order_release);
    Changed(control);
  } else if (spec.kind == ControlKind::kRadioButton && ticked) {
    for (size_t i = 0; i < spec_.controls.size(); ++i) {
      const ControlSpec& other = spec_.controls[i];
      if (other.kind != ControlKind::kRadioButton || other.parent != spec.parent) continue;
      ControlId id{control.window, uint16_t(i)};
      ticks_[i].store(i == control.index, std::memory_order_release);
      Changed(id);
    }
  }
}

bool ControlModel::TakeChanged(ControlId control) { return StateOf(control).changed.exchange(false); }

std::optional<TextChunk> ControlModel::ReadChunk(ControlId control, uint64_t generation, size_t offset,
                                                 size_t max_bytes) {
  State& state = StateOf(control);
  std::unique_lock lock(state.mutex, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  if (generation != state.generation || offset > state.text.size()) offset = 0;
  // The cut looks at most two bytes past the limit.
  text::Text bytes = state.text.Copy(offset, offset + std::min(max_bytes, state.text.size()) + 2);
  bytes.resize(CutPoint(bytes, 0, max_bytes));
  return TextChunk{state.generation, offset + bytes.size(), state.text.size(), state.written_length, std::move(bytes)};
}

bool ControlModel::VisitChunk(ControlId control, uint64_t generation, size_t offset, size_t max_bytes,
                              const std::function<void(const TextChunk&, std::string_view)>& visit) {
  State& state = StateOf(control);
  std::unique_lock lock(state.mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  if (generation != state.generation || offset > state.text.size()) offset = 0;
  const std::string_view bytes = state.text.View(offset, max_bytes);
  visit(TextChunk{state.generation, offset + bytes.size(), state.text.size(), state.written_length, {}}, bytes);
  return true;
}

bool ControlModel::SpliceFromView(ControlId control, uint64_t generation, size_t from, size_t to,
                                  std::span<const std::string_view> pieces) {
  State& state = StateOf(control);
  {
    std::lock_guard lock(state.mutex);
    if (generation != state.generation || from > to || to > state.text.size()) return false;
    if (to == state.text.size()) state.ends_with_lone_cr = false;
    state.text.Replace(from, to, pieces);
    TextChanged(control);
    // Like a replace from the view: what follows counts as appended.
    state.written_length = state.text.size();
  }
  Changed(control);
  return true;
}

}  // namespace toolkit

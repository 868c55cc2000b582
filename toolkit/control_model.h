// The state of one window's controls: texts, enabled and ticked states.
//
// ControlModel is the single source of truth that every toolkit reads and
// writes. Worker threads change it directly, so a change is visible to the
// next read at once, without a round trip to the user-interface thread. A
// front end that shows the controls (the Qt or Win32 toolkit) attaches a
// ModelView: it hears which controls changed and copies their state into its
// widgets at its own pace, and it hands user edits back.
//
// Texts are kept in blocks (BlockText), so that a user edit anywhere in a
// box of hundreds of megabytes moves the bytes of one block, not the rest of
// the text.
//
// Multi-line edit boxes present lines: every line end written or appended to
// them (CR LF, a lone LF or a lone CR) is stored as CR LF, so reading one
// gives its lines joined by CR LF.
//
// Threads: every public member may be called from any thread. Texts are
// copied in and out, or shared as blocks that never change (ReadShared);
// nothing returned refers to storage the model changes.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "toolkit/control_spec.h"
#include "toolkit/shared_text.h"

namespace toolkit {

// What a front end implements to mirror a model.
class ModelView {
 public:
  virtual ~ModelView() = default;
  // Called from any thread, at most once until the view calls TakeChanged.
  virtual void ControlChanged(ControlId control) = 0;
};

// A piece of a control's text, for a view catching up with the model.
struct TextChunk {
  uint64_t generation;  // changes whenever the text is replaced
  size_t end;           // offset just past `bytes`
  size_t length;        // the text's whole length now
  size_t written;       // its length when it was last replaced: more means appends
  text::Text bytes;
};

class ControlModel {
 public:
  explicit ControlModel(const WindowSpec& spec);
  ~ControlModel();
  ControlModel(const ControlModel&) = delete;
  ControlModel& operator=(const ControlModel&) = delete;

  const WindowSpec& Spec() const { return spec_; }
  const ControlSpec& SpecOf(ControlId control) const { return spec_.controls[control.index]; }

  // Attaches the front end. Call before any other thread uses the model.
  void AttachView(ModelView* view) { view_ = view; }

  text::Text ReadText(ControlId control);
  // The text as it is now, shared with the model rather than copied.
  SharedText ReadShared(ControlId control);
  // Copies the text into `text` unless `version` shows that it holds the
  // current text already, and sets `version` to mark the text copied. Start
  // with version 0. Unchanged text costs one atomic load and no lock.
  void ReadTextIfChanged(ControlId control, uint64_t& version, text::Text& text) {
    if (versions_[control.index].load(std::memory_order_acquire) != version) CopyText(control, version, text);
  }
  void WriteText(ControlId control, std::string_view text);
  void AppendText(ControlId control, std::string_view text);
  // The mark of the text as it is now: it changes with every change of the
  // text (a write, an append, a user's edit), and only then.
  uint64_t TextVersion(ControlId control) const { return versions_[control.index].load(std::memory_order_acquire); }
  // WriteText, done only while the text is still the one `version` marks;
  // gives whether it was done.
  bool WriteTextIfUnchanged(ControlId control, uint64_t version, std::string_view text);

  bool IsEnabled(ControlId control) const;
  void SetEnabled(ControlId control, bool enabled);

  // Check boxes tick and untick; selecting a radio button clears the other
  // radio buttons of its group box, and a radio button cannot be unselected.
  // Jobs ask for every column of every line, so this is one load.
  bool IsTicked(ControlId control) const { return ticks_[control.index].load(std::memory_order_acquire); }
  // IsTicked of up to 32 controls of this window, bit n for controls[n].
  uint32_t ReadTicks(std::span<const ControlId> controls) const {
    const std::atomic<bool>* ticks = ticks_.get();
    uint32_t mask = 0;
    for (size_t n = 0; n < controls.size(); ++n) {
      mask |= uint32_t{ticks[controls[n].index].load(std::memory_order_acquire)} << n;
    }
    return mask;
  }
  void SetTicked(ControlId control, bool ticked);

  // The first control whose tag equals `tag`, or found = false. Jobs ask
  // for every column of every line, so this is a table lookup.
  TaggedControl FindByTag(int tag) const {
    return tag > 0 && size_t(tag) < by_tag_.size() ? by_tag_[tag] : by_tag_[0];
  }

  // For the view. TakeChanged clears the changed mark and tells whether it
  // was set; ReadChunk gives the text from `offset` on (the whole text when
  // `generation` is not the current one), at most about `max_bytes`, cut
  // between characters and never inside a CR LF. It gives nothing, rather
  // than wait, while another thread copies the text in or out: a job reading
  // a 100 MB box must not hold up the user-interface thread.
  bool TakeChanged(ControlId control);
  std::optional<TextChunk> ReadChunk(ControlId control, uint64_t generation, size_t offset, size_t max_bytes);
  // Like ReadChunk, but lends the bytes to `visit`, with the chunk they
  // belong to (whose `bytes` stay empty), while it holds the text instead of
  // copying them out, and cuts at `max_bytes` or at the end of a block of
  // the text's storage (BlockText), wherever those fall: for a view that
  // only scans the text, a block at a time. `visit` must be quick and must not call
  // the model. Gives whether the text was free to visit.
  bool VisitChunk(ControlId control, uint64_t generation, size_t offset, size_t max_bytes,
                  const std::function<void(const TextChunk&, std::string_view)>& visit);
  // A user edit in a view that shows the text itself (a multi-line box): the
  // bytes [from, to) replaced by `text`, which has CR LF line ends, at once.
  // Does nothing and gives false when the text was replaced since the view
  // read `generation`, or when the range lies outside the text: a program
  // write since the view last looked wins over the edit.
  bool SpliceFromView(ControlId control, uint64_t generation, size_t from, size_t to, std::string_view text) {
    return SpliceFromView(control, generation, from, to, std::span(&text, 1));
  }
  // The same with the text in pieces, one after the other (a large paste
  // converted in parts at once).
  bool SpliceFromView(ControlId control, uint64_t generation, size_t from, size_t to,
                      std::span<const std::string_view> pieces);

 private:
  struct State;
  State& StateOf(ControlId control) const;
  void Changed(ControlId control);
  void StoreText(State& state, const ControlSpec& spec, std::string_view text, bool append);
  void CopyText(ControlId control, uint64_t& version, text::Text& text);
  // Marks a change of the text; under the state's lock.
  void TextChanged(ControlId control);

  const WindowSpec& spec_;
  std::unique_ptr<State[]> states_;
  std::unique_ptr<std::atomic<bool>[]> ticks_;  // of check boxes and radio buttons, beside the states
  // Change with every change of a text (under its lock); 0 is never used.
  std::unique_ptr<std::atomic<uint64_t>[]> versions_;
  std::vector<TaggedControl> by_tag_;  // [0] and tags no control carries: not found
  ModelView* view_ = nullptr;
};

}  // namespace toolkit

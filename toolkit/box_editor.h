// The editing behaviour of a multi-line edit box, once for every front end:
// caret and selection, catching up with the model's text, typing and
// replacing, cut, copy and paste (large ones converted on a worker), and the
// move keys over a neutral key set.
//
// A front end's box owns a BoxEditor and keeps only what is its own: painting
// (from Text(), Caret() and Selection()), scrolling, and the translation of
// its input events into the calls below. What the editor needs of the box it
// asks through BoxSurface: a redraw, the scroll ranges, the clipboard, and a
// way back onto the window thread for work done on a worker.
//
// The control model stays the truth and the editor keeps no copy of the
// text: a BoxText indexes the model's lines, learnt in slices (Follow) so the
// event loop stays free, and every edit goes into the model at once
// (ControlModel::SpliceFromView), so a read from any thread sees it.
//
// Threads: the window thread only (the surface's PostToWindowThread brings a
// worker's result back to it). Failure: an edit made while a program
// replaced the text is dropped (the program's write wins); a paste asked for
// while a large copy converts waits for it; no edit is taken while a large
// paste or copy converts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/box_text.h"

namespace toolkit {

// What a box tells the toolkit around it, and how the toolkit runs work for
// it (InMemoryToolkit::HooksOfBox makes them for a box's control).
struct BoxHooks {
  std::function<void()> edited = [] {};  // after every user edit
  // Whether files dropped now are taken, and where their paths go (one path
  // as it is; several each followed by CR LF).
  std::function<bool()> accepts_files = [] { return false; };
  std::function<void(std::string_view)> files_dropped = [](std::string_view) {};
  // Runs work away from the window thread. What the work touches must
  // outlive it.
  std::function<void(std::function<void()>)> run_in_background = [](std::function<void()> work) { work(); };
};

// The keys that move the caret, with Shift or without (which selects).
enum class BoxKey {
  kNextChar,
  kPreviousChar,
  kNextLine,
  kPreviousLine,
  kNextPage,
  kPreviousPage,
  kLineStart,
  kLineEnd,
  kTextStart,
  kTextEnd,
};

// What a front end's box does for its editor, on the window thread unless
// said otherwise.
class BoxSurface {
 public:
  virtual ~BoxSurface() = default;
  virtual void Redraw() = 0;
  // The text's lines or widths changed: the scroll bars' ranges follow.
  virtual void UpdateScrollRanges() = 0;
  // The text was replaced: the view goes back to its top left.
  virtual void ScrollToStart() = 0;
  virtual void EnsureCaretVisible() = 0;
  virtual size_t RowsInView() const = 0;
  virtual bool Enabled() const = 0;
  // Calls BoxEditor::LearnSlice from the event loop in a moment, once.
  virtual void LearnSoon() = 0;
  // The platform's clipboard as text (UTF-16, the platform's line ends).
  virtual void PutOnClipboard(const std::u16string& text) = 0;
  virtual std::u16string ClipboardText() = 0;
  // A callable that any thread may call to have work run on the window
  // thread later, and that drops the work once the box is gone.
  virtual std::function<void(std::function<void()>)> PostToWindowThread() = 0;
};

// How the platform ends the lines of a text (its clipboard's, its widgets'):
// LF (X11, Wayland) or CR LF (Windows, as the box itself holds them).
enum class PlatformLines { kLf, kCrLf };

// A box's bytes as the platform's text: UTF-16 with the platform's line ends.
std::u16string PlatformText(std::string_view bytes, PlatformLines lines);
// A text from the platform as a box stores it: code page 936 with CR LF line
// ends, whatever its line ends were. Both any thread.
std::string BoxLines(std::u16string_view text);

class BoxEditor {
 public:
  BoxEditor(ControlModel& model, ControlId control, BoxSurface& surface, PlatformLines clipboard_lines);
  BoxEditor(const BoxEditor&) = delete;
  BoxEditor& operator=(const BoxEditor&) = delete;

  BoxHooks hooks;
  // A box the user can read, select and copy, but not change.
  bool read_only = false;

  const BoxText& Text() const { return text_; }
  size_t Caret() const { return caret_; }
  // The selected bytes' range, [first, second).
  std::pair<size_t, size_t> Selection() const { return std::minmax(caret_, anchor_); }
  // While a large paste or copy converts, the box takes no other edit.
  bool TakesEdits() const;

  // The model's text changed: learn it in slices from the event loop.
  void Follow();
  // One slice of learning, as LearnSoon asked for.
  void LearnSlice();
  // Learns what the model holds beyond the index now, however long it takes.
  void CatchUpNow() { CatchUp(std::chrono::milliseconds(-1)); }
  // Whether the box shows the model's whole text.
  bool CaughtUp() const { return caught_up_ && !slice_scheduled_; }

  // What the user does. Typed, input-method and dropped text may hold any
  // line ends.
  void Type(std::u16string_view text);
  void NewLine();
  void Backspace();
  void Delete();
  void SelectAll();
  void Copy();
  void Cut();
  void Paste();
  void Move(BoxKey key, bool select);
  // A click at `offset` (Shift extends the selection); a drag goes on with
  // MoveCaretTo(offset, true).
  void Click(size_t offset, bool extend);
  void MoveCaretTo(size_t offset, bool keep_anchor = false);

 private:
  void CatchUp(std::chrono::milliseconds budget);
  void Replace(size_t from, size_t to, std::string_view bytes);
  void ReplaceSelection(std::string_view bytes) { Replace(Selection().first, Selection().second, bytes); }
  void KeepColumn() { wanted_column_ = text_.ColumnOf(caret_); }
  size_t TargetOf(BoxKey key) const;
  void CopyInBackground(std::optional<std::string> taken);
  void CopyLanded(uint64_t number, const std::optional<std::u16string>& text, bool converted_in_background);
  void PasteLarge(std::u16string text);
  void PasteLanded(size_t from, size_t length);

  BoxText text_;
  BoxSurface& surface_;
  const PlatformLines clipboard_lines_;
  bool caught_up_ = false;
  bool slice_scheduled_ = false;
  bool reveal_caret_ = false;  // once caught up: a large edit ends past what was indexed
  bool pasting_ = false;       // a large paste converts in the background
  uint64_t copies_made_ = 0, newest_copy_on_clipboard_ = 0;
  int copies_converting_ = 0;  // large copies on their way to the clipboard
  bool paste_after_copy_ = false;
  size_t caret_ = 0, anchor_ = 0;
  size_t wanted_column_ = 0;  // kept across lines by Up and Down
};

}  // namespace toolkit

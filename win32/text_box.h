// The window of a multi-line edit box on Win32: shows a text of any size at
// once, as the Qt front end's box does.
//
// It keeps no copy of the text: a BoxText indexes where the model's lines
// start, and a paint reads from the model only the bytes of the lines in
// view. A long text is learnt in slices of a few milliseconds from timer
// messages, so the message loop stays free while a job appends millions of
// pieces. Every user edit goes into the model at once.
//
// It does what users do with an edit box: typing, Return, Backspace,
// Delete, caret keys with and without Shift, Ctrl+Home/End, selecting with
// the mouse, select all (Ctrl+A), copy (Ctrl+C), cut (Ctrl+X), paste
// (Ctrl+V), a context menu with the four, both scroll bars and the wheel,
// no wrapping, and dropped files (WM_DROPFILES, once DragAcceptFiles).
// WM_GETTEXT gives the whole text, as an edit control does.
//
// Threads: the user-interface thread only (the one that made it). Failure:
// an edit made while a program replaced the text is dropped (the program's
// write wins); a box that cannot read the model right now paints again
// shortly.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "toolkit/box_text.h"

namespace win32 {

class TextBox {
 public:
  // Makes the box's window as a child of `parent` at `place`, with `style`
  // of the control table (kReadOnly, kVerticalOnly) and `font`.
  TextBox(toolkit::ControlModel& model, toolkit::ControlId control, HWND parent, RECT place, int id, uint16_t style,
          HFONT font);
  TextBox(const TextBox&) = delete;
  TextBox& operator=(const TextBox&) = delete;

  HWND Handle() const { return window_; }

  // Whether files dropped now are taken, and where their paths go (UTF-8;
  // one path as it is, several each followed by CR LF).
  std::function<bool()> accepts_files = [] { return false; };
  std::function<void(std::string_view)> files_dropped = [](std::string_view) {};
  // After every user edit.
  std::function<void()> edited = [] {};
  // Runs work away from the user-interface thread: a large paste converts
  // there. What the work touches must outlive it.
  std::function<void(std::function<void()>)> run_in_background = [](std::function<void()> work) { work(); };

  // The model's text changed: learn it in slices from the message loop.
  void Follow();
  // Learns what the model holds beyond the index now, however long it takes.
  void CatchUpNow() { CatchUp(std::chrono::milliseconds(-1)); }
  bool CaughtUp() const { return caught_up_ && !slice_scheduled_; }

  size_t LineCount() const { return text_.LineCount(); }
  size_t FirstLineInView() const { return first_line_; }
  std::pair<size_t, size_t> Selection() const { return std::minmax(caret_, anchor_); }

  void SelectAll();
  void Copy();
  void Cut();
  void Paste();
  // Replaces the selection as typing would (UTF-16, any line ends).
  void InsertText(std::u16string_view text);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);

  // While a large paste converts, the box takes no other edit.
  bool TakesEdits() const { return !read_only_ && !pasting_ && IsWindowEnabled(window_); }
  void CatchUp(std::chrono::milliseconds budget);
  void Replace(size_t from, size_t to, std::string_view bytes);
  void ReplaceSelection(std::string_view bytes) { Replace(Selection().first, Selection().second, bytes); }
  void MoveCaretTo(size_t offset, bool keep_anchor);
  void KeepColumn() { wanted_column_ = text_.ColumnOf(caret_); }
  bool HandleMoveKey(WPARAM key);
  void HandleCharacter(wchar_t unit);
  void HandleDrop(HDROP drop);
  void PasteLarge(std::u16string text);
  void PasteLanded(size_t from, LPARAM length);
  void ShowContextMenu(POINT at);
  size_t OffsetAt(POINT point) const;

  void TakeFontMetrics();
  int RowsInView() const;
  int ViewWidth() const;
  void UpdateScrollBars();
  void SetBar(int bar, const SCROLLINFO& info, SCROLLINFO& shown);
  void ScrollTo(size_t first_line, long long x);
  void Scroll(int bar, WPARAM request);
  void EnsureCaretVisible();
  long long XOf(size_t column) const;  // of a column in a line, in the window
  void Paint(HDC dc, const RECT& area);
  void PaintLine(HDC dc, size_t line, int top, const RECT& area);

  toolkit::BoxText text_;
  HWND window_ = nullptr;
  HFONT font_;
  const bool read_only_;
  const bool horizontal_bar_;
  bool caught_up_ = false;
  bool slice_scheduled_ = false;
  bool reveal_caret_ = false;  // once caught up: a large edit ends past what was indexed
  bool pasting_ = false;       // a large paste converts in the background
  size_t caret_ = 0, anchor_ = 0;
  size_t wanted_column_ = 0;  // kept across lines by Up and Down
  size_t first_line_ = 0;
  long long x_offset_ = 0;  // pixels scrolled to the right
  SCROLLINFO shown_vertical_{}, shown_horizontal_{};  // as last set; none yet while cbSize is 0
  int cell_width_ = 1, line_height_ = 1;
};

}  // namespace win32

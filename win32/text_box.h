// The window of a multi-line edit box on Win32: shows a text of any size at
// once, as the Qt front end's box does.
//
// The editing is the shared box editor's (toolkit::BoxEditor: caret,
// selection, edits, clipboard, learning the model's text in slices from
// timer messages); this window paints what the editor holds, scrolls, and
// turns Windows' messages into the editor's calls: typing, Return,
// Backspace, Delete, caret keys with and without Shift, Ctrl+Home/End,
// selecting with the mouse, select all (Ctrl+A), copy (Ctrl+C), cut
// (Ctrl+X), paste (Ctrl+V), a context menu with the four, both scroll bars
// and the wheel, no wrapping, and dropped files (WM_DROPFILES, once
// DragAcceptFiles). WM_GETTEXT gives the whole text, as an edit control
// does. It keeps no copy of the text: a paint reads from the model only the
// bytes of the lines in view.
//
// Threads: the user-interface thread only (the one that made it). Failure:
// as the editor's; a box that cannot read the model right now paints again
// shortly.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "toolkit/box_editor.h"

namespace win32 {

class TextBox : private toolkit::BoxSurface {
 public:
  // Makes the box's window as a child of `parent` at `place`, with `style`
  // of the control table (kReadOnly, kVerticalOnly) and `font`.
  TextBox(toolkit::ControlModel& model, toolkit::ControlId control, HWND parent, RECT place, int id, uint16_t style,
          HFONT font);
  TextBox(const TextBox&) = delete;
  TextBox& operator=(const TextBox&) = delete;

  HWND Handle() const { return window_; }
  toolkit::BoxEditor& Editor() { return editor_; }

  size_t LineCount() const { return editor_.Text().LineCount(); }
  size_t FirstLineInView() const { return first_line_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);

  // The editor's surface.
  void Redraw() override;
  void UpdateScrollRanges() override;
  void ScrollToStart() override;
  void EnsureCaretVisible() override;
  size_t RowsInView() const override;
  bool Enabled() const override { return IsWindowEnabled(window_); }
  void LearnSoon() override;
  void PutOnClipboard(const std::u16string& text) override;
  std::u16string ClipboardText() override;
  std::function<void(std::function<void()>)> PostToWindowThread() override;

  bool HandleMoveKey(WPARAM key);
  void HandleCharacter(wchar_t unit);
  void HandleDrop(HDROP drop);
  void ShowContextMenu(POINT at);
  size_t OffsetAt(POINT point) const;

  void TakeFontMetrics();
  int ViewWidth() const;
  void SetBar(int bar, const SCROLLINFO& info, SCROLLINFO& shown);
  void ScrollTo(size_t first_line, long long x);
  void Scroll(int bar, WPARAM request);
  long long XOf(size_t column) const;  // of a column in a line, in the window
  void Paint(HDC dc, const RECT& area);
  void PaintLine(HDC dc, size_t line, int top, const RECT& area);

  toolkit::BoxEditor editor_;
  HWND window_ = nullptr;
  HFONT font_;
  const bool horizontal_bar_;
  size_t first_line_ = 0;
  long long x_offset_ = 0;  // pixels scrolled to the right
  SCROLLINFO shown_vertical_{}, shown_horizontal_{};  // as last set; none yet while cbSize is 0
  int cell_width_ = 1, line_height_ = 1;
};

}  // namespace win32

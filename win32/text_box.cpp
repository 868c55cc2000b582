/*
 * Implements the edit box's window. Procedure finds the TextBox kept in the window's user data and
 * passes each message to Handle. Handle turns keys, mouse, drops and timers into calls on the
 * shared BoxEditor, which calls back through the surface methods to repaint, scroll, use the
 * clipboard or post work. The view is a first line and a horizontal pixel offset, kept in range by
 * UpdateScrollRanges. A paint reads only the visible lines' pieces into an off-screen bitmap, and
 * every position is converted with the font's fixed cell width and line height.
 */
#include "win32/text_box.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

#include "platform/code_page.h"
#include "toolkit/control_spec.h"
#include "win32/clipboard.h"
#include "win32/wide_text.h"

namespace win32 {
namespace {

constexpr wchar_t kClassName[] = L"QxtxtTextBox";
// Timer ids: the slice timer lets the editor learn the next piece of the text; the repaint timer
// retries a paint that found the text busy.
constexpr UINT_PTR kSliceTimer = 1, kRepaintTimer = 2;
constexpr UINT kSlicePauseMs = 1;    // lets paint and input messages in between
constexpr UINT kRepaintAfterMs = 4;  // when a worker held the text during a paint
enum MenuCommand : UINT { kCut = 1, kCopy, kPaste, kSelectAll };
// Whoever posts this message hands ownership of the heap function to the window, which deletes it
// after running it.
constexpr UINT kRunPosted = WM_APP;  // lParam: a std::function<void()>* to run and delete
constexpr int kMargin = 3;           // pixels between the border and the first column

// Registers once per process: the function-local static's initialiser runs on the first call only.
void RegisterClassOnce() {
  static const bool registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_DBLCLKS;
    type.lpfnWndProc = DefWindowProcW;  // each box sets its own once made
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    type.lpszClassName = kClassName;
    return RegisterClassExW(&type) != 0;
  }();
  (void)registered;
}

SCROLLINFO ScrollInfo(UINT mask) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = mask;
  return info;
}

// GetKeyState sets the high bit, so returns a negative value, while the key is down.
bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }
bool ControlDown() { return GetKeyState(VK_CONTROL) < 0; }

}  // namespace

TextBox::TextBox(toolkit::ControlModel& model, toolkit::ControlId control, HWND parent, RECT place, int id,
                 uint16_t style, HFONT font)
    : editor_(model, control, *this, toolkit::PlatformLines::kCrLf),
      font_(font),
      horizontal_bar_(!(style & toolkit::kVerticalOnly)) {
  editor_.read_only = style & toolkit::kReadOnly;
  RegisterClassOnce();
  // kVerticalOnly leaves out the horizontal bar; ScrollTo then keeps the offset at 0.
  const DWORD bars = WS_VSCROLL | (horizontal_bar_ ? WS_HSCROLL : 0);
  // The class's procedure is DefWindowProcW, so the messages sent during creation get default
  // handling before this box is attached.
  window_ = CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | bars,
                            place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                            reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
  // The pointer is stored before the procedure is swapped, so Procedure finds its box from the
  // first message it receives.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TextBox::Procedure));
  // The cell width and line height must be measured before any scroll range or position is worked
  // out.
  TakeFontMetrics();
  editor_.Follow();
}

// A window without a box in its user data gets default processing.
LRESULT CALLBACK TextBox::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* box = reinterpret_cast<TextBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return box ? box->Handle(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT TextBox::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window_, &paint);
      Paint(dc, paint.rcPaint);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint fills everything
    case WM_SIZE:
      // A resize changes the rows in view and the width, so the ranges and the clamp of the first
      // line are redone.
      UpdateScrollRanges();
      return 0;
    case WM_TIMER:
      // Both timers are one-shot: each is killed on its first tick and set again when needed.
      KillTimer(window_, w);
      if (w == kSliceTimer) {
        editor_.LearnSlice();
      } else {
        InvalidateRect(window_, nullptr, FALSE);
      }
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      Scroll(message == WM_VSCROLL ? SB_VERT : SB_HORZ, w);
      return 0;
    case WM_MOUSEWHEEL: {
      // The delta is divided before it is multiplied: one notch forward (120) scrolls three rows
      // up, and a partial notch below 120 scrolls nothing.
      const long long rows = -GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 3;
      // Clamped at zero here; ScrollTo's range update clamps the far end.
      ScrollTo(size_t(std::max(0LL, (long long)first_line_ + rows)), x_offset_);
      return 0;
    }
    case WM_GETDLGCODE:
      // Asks the dialog manager to pass every key, Tab, arrows and Return included, to the box
      // instead of using it to move between controls.
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      // Focus and enabling change the caret and colours that are painted.
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      // Other keys go on to DefWindowProcW; their characters come back as WM_CHAR.
      if (HandleMoveKey(w)) return 0;
      if (w == VK_DELETE) {
        editor_.Delete();
        return 0;
      }
      break;
    case WM_CHAR:
      HandleCharacter(wchar_t(w));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Capture keeps WM_MOUSEMOVE coming while the button is held outside the box. A double click
      // is handled as a plain click.
      SetFocus(window_);
      SetCapture(window_);
      editor_.Click(OffsetAt({GET_X_LPARAM(l), GET_Y_LPARAM(l)}), ShiftDown());
      return 0;
    case WM_MOUSEMOVE:
      // Only a drag that began in this box moves the caret.
      if ((w & MK_LBUTTON) && GetCapture() == window_) editor_.MoveCaretTo(OffsetAt({GET_X_LPARAM(l), GET_Y_LPARAM(l)}), true);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == window_) ReleaseCapture();
      return 0;
    case WM_CONTEXTMENU:
      // The point is in screen coordinates, or -1,-1 when the keyboard opened the menu.
      ShowContextMenu({GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      return 0;
    case WM_DROPFILES:
      HandleDrop(reinterpret_cast<HDROP>(w));
      return 0;
    case kRunPosted: {
      // Takes over the function posted by PostToWindowThread and deletes it after it runs.
      std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(l));
      (*work)();
      return 0;
    }
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(w);
      TakeFontMetrics();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_GETTEXTLENGTH:
      // Counts UTF-16 units of the whole model text; WM_GETTEXT converts the text again.
      return LRESULT(ToWide(editor_.Text().Model().ReadText(editor_.Text().Control())).size());
    case WM_GETTEXT: {  // what other programs (and the tests) read; the model's whole text
      const std::wstring text = ToWide(editor_.Text().Model().ReadText(editor_.Text().Control()));
      // A zero-sized buffer gets nothing, not even the terminator.
      if (w == 0) return 0;
      // Leaves room for the null: a 5-unit buffer and a 10-unit text get 4 units copied, and 4 is
      // returned.
      const size_t copied = std::min(text.size(), size_t(w) - 1);
      std::copy_n(text.data(), copied, reinterpret_cast<wchar_t*>(l));
      reinterpret_cast<wchar_t*>(l)[copied] = L'\0';
      return LRESULT(copied);
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

// ---- the editor's surface ----

void TextBox::LearnSoon() { SetTimer(window_, kSliceTimer, kSlicePauseMs, nullptr); }

void TextBox::Redraw() { InvalidateRect(window_, nullptr, FALSE); }

// Only resets the view state; it sets no scroll bar and invalidates nothing.
void TextBox::ScrollToStart() {
  first_line_ = 0;
  x_offset_ = 0;
}

void TextBox::PutOnClipboard(const std::u16string& text) { SetClipboardText(window_, text); }

std::u16string TextBox::ClipboardText() { return win32::ClipboardText(window_); }

// The work goes to the window as a message; a window that is gone takes no
// message, and the work is dropped.
std::function<void(std::function<void()>)> TextBox::PostToWindowThread() {
  // Captures the handle, not the box, so a call made after the box is gone touches no freed
  // memory. Posting to a destroyed window fails.
  return [window = window_](std::function<void()> work) {
    auto posted = std::make_unique<std::function<void()>>(std::move(work));
    // Ownership passes to the message only once posting succeeds; otherwise the unique_ptr deletes
    // the work here.
    if (PostMessageW(window, kRunPosted, 0, reinterpret_cast<LPARAM>(posted.get()))) posted.release();
  };
}

// ---- keys, mouse, drops ----

bool TextBox::HandleMoveKey(WPARAM key) {
  using toolkit::BoxKey;
  BoxKey move;
  switch (key) {
    case VK_RIGHT: move = BoxKey::kNextChar; break;
    case VK_LEFT: move = BoxKey::kPreviousChar; break;
    case VK_DOWN: move = BoxKey::kNextLine; break;
    case VK_UP: move = BoxKey::kPreviousLine; break;
    case VK_NEXT: move = BoxKey::kNextPage; break;
    case VK_PRIOR: move = BoxKey::kPreviousPage; break;
    // With Ctrl held, Home and End move to the whole text's start and end.
    case VK_HOME: move = ControlDown() ? BoxKey::kTextStart : BoxKey::kLineStart; break;
    case VK_END: move = ControlDown() ? BoxKey::kTextEnd : BoxKey::kLineEnd; break;
    default: return false;
  }
  editor_.Move(move, ShiftDown());
  return true;
}

// Ctrl chords arrive as the control codes 1, 3, 22 and 24 for A, C, V and X.
void TextBox::HandleCharacter(wchar_t unit) {
  switch (unit) {
    case 0x01: return editor_.SelectAll();  // Ctrl+A
    case 0x03: return editor_.Copy();       // Ctrl+C
    case 0x16: return editor_.Paste();      // Ctrl+V
    case 0x18: return editor_.Cut();        // Ctrl+X
    // Return arrives as CR.
    case L'\r': return editor_.NewLine();
    case L'\b': return editor_.Backspace();
    default: break;
  }
  // Other control codes, Escape (0x1B) among them, are dropped. Each call types one UTF-16 unit,
  // so a surrogate pair arrives as two Type calls.
  if (unit == L'\t' || unit >= L' ') editor_.Type(std::u16string(1, char16_t(unit)));
}

void TextBox::HandleDrop(HDROP drop) {
  // Index 0xFFFFFFFF asks for the number of dropped files.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::string paths;
  for (UINT i = 0; i < count; ++i) {
    // The first query gives the length without the terminator. The size passed next counts the
    // null, which std::wstring keeps past its end.
    std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
    DragQueryFileW(drop, i, path.data(), UINT(path.size() + 1));
    paths += platform::Utf16ToUtf8(ToU16(path));
    // With several files, each path is followed by CR LF, so two give "a\r\nb\r\n" while one gives
    // just "a".
    if (count > 1) paths += "\r\n";
  }
  // The drop is released before the hooks run, whether or not any file is taken.
  DragFinish(drop);
  if (count > 0 && editor_.hooks.accepts_files()) editor_.hooks.files_dropped(paths);
}

void TextBox::ShowContextMenu(POINT at) {
  // Cut needs a selection and an editable box, Copy a selection, and Paste an editable box; Select
  // all is always offered.
  const bool selected = editor_.Selection().first != editor_.Selection().second, enabled = editor_.TakesEdits();
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | (selected && enabled ? 0 : MF_GRAYED), kCut, L"剪切(&T)");
  AppendMenuW(menu, MF_STRING | (selected ? 0 : MF_GRAYED), kCopy, L"复制(&C)");
  AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), kPaste, L"粘贴(&P)");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kSelectAll, L"全选(&A)");
  if (at.x == -1 && at.y == -1) GetCursorPos(&at);  // from the keyboard
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, or 0 when the menu is
  // dismissed.
  const UINT command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
  DestroyMenu(menu);
  switch (command) {
    case kCut: return editor_.Cut();
    case kCopy: return editor_.Copy();
    case kPaste: return editor_.Paste();
    case kSelectAll: return editor_.SelectAll();
    default: return;
  }
}

// Rows come from the line height, and columns round to the nearest cell edge by adding half a
// cell. With cell 8, margin 3 and no scrolling, x 7 gives (7-3+4)/8 = 1, so a click on the right
// half of the first cell lands after it.
size_t TextBox::OffsetAt(POINT point) const {
  // A point above the window counts as the line before the first in view, so dragging upward
  // scrolls the caret off the top. Integer division alone would give 0.
  long long line = (long long)first_line_ + (point.y < 0 ? -1 : point.y / line_height_);
  // Clamped to the lines that exist: a point below the text picks the last line.
  line = std::clamp(line, 0LL, (long long)LineCount() - 1);
  // A point left of the text gives a negative column, and the next line clamps it to 0.
  const long long column = (point.x - kMargin + x_offset_ + cell_width_ / 2) / cell_width_;
  return editor_.Text().OffsetInLine(size_t(line), size_t(std::max(0LL, column)));
}

// ---- showing ----

void TextBox::TakeFontMetrics() {
  // Every character is laid out in cells as wide as the digit zero. A line's height is the font's
  // height plus its external leading, and both are at least 1, so positions can be divided by
  // them.
  HDC dc = GetDC(window_);
  HGDIOBJ old = SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE zero{};
  GetTextExtentPoint32W(dc, L"0", 1, &zero);
  SelectObject(dc, old);
  ReleaseDC(window_, dc);
  cell_width_ = std::max(1, int(zero.cx));
  line_height_ = std::max(1, int(metrics.tmHeight + metrics.tmExternalLeading));
  UpdateScrollRanges();
  InvalidateRect(window_, nullptr, FALSE);
}

size_t TextBox::RowsInView() const {
  RECT client;
  GetClientRect(window_, &client);
  // Only whole rows count, and there is at least one even in a box shorter than a line.
  return size_t(std::max(1, int(client.bottom / line_height_)));
}

int TextBox::ViewWidth() const {
  RECT client;
  GetClientRect(window_, &client);
  return int(client.right);
}

void TextBox::UpdateScrollRanges() {
  const int rows = int(RowsInView());
  // The highest first line that still fills the view: with 100 lines and 20 rows it is 80.
  const size_t last_first = LineCount() > size_t(rows) ? LineCount() - size_t(rows) : 0;
  first_line_ = std::min(first_line_, last_first);
  SCROLLINFO vertical = ScrollInfo(SIF_ALL | SIF_DISABLENOSCROLL);
  // nMax is the last line's index. SIF_DISABLENOSCROLL greys a bar instead of hiding it when
  // everything fits.
  vertical.nMax = int(std::min<size_t>(LineCount() - 1, INT_MAX));
  vertical.nPage = UINT(rows);
  vertical.nPos = int(std::min<size_t>(first_line_, INT_MAX));
  SetBar(SB_VERT, vertical, shown_vertical_);
  if (!horizontal_bar_) return;
  // The longest line plus one cell for the caret after it, plus both margins. With 79 columns and
  // cell 8 that is 80*8+6 = 646 pixels.
  const long long width = (long long)(editor_.Text().Index().LongestLine() + 1) * cell_width_ + 2 * kMargin;
  // Keeps the offset from scrolling past the right edge; it is 0 when the whole width fits.
  x_offset_ = std::clamp(x_offset_, 0LL, std::max(0LL, width - ViewWidth()));
  SCROLLINFO horizontal = ScrollInfo(SIF_ALL | SIF_DISABLENOSCROLL);
  horizontal.nMax = int(std::min<long long>(width - 1, INT_MAX));
  horizontal.nPage = UINT(ViewWidth());
  horizontal.nPos = int(std::min<long long>(x_offset_, INT_MAX));
  SetBar(SB_HORZ, horizontal, shown_horizontal_);
}

// A bar is redrawn on every SetScrollInfo, and a caret moved or a character
// typed mostly changes neither bar: set only what changed.
void TextBox::SetBar(int bar, const SCROLLINFO& info, SCROLLINFO& shown) {
  // A cbSize of 0 means no bar has been set yet, so the first call always sets it.
  if (shown.cbSize != 0 && shown.nMin == info.nMin && shown.nMax == info.nMax && shown.nPage == info.nPage &&
      shown.nPos == info.nPos)
    return;
  shown = info;
  SetScrollInfo(window_, bar, &info, TRUE);
}

// Every scroll passes through here; UpdateScrollRanges clamps the new position before the whole
// window is repainted.
void TextBox::ScrollTo(size_t first_line, long long x) {
  first_line_ = first_line;
  x_offset_ = horizontal_bar_ ? x : 0;
  UpdateScrollRanges();
  InvalidateRect(window_, nullptr, FALSE);
}

void TextBox::Scroll(int bar, WPARAM request) {
  SCROLLINFO info = ScrollInfo(SIF_ALL);
  GetScrollInfo(window_, bar, &info);
  // A click on an arrow moves one line vertically or four cells horizontally; a page moves by the
  // bar's page, in rows or pixels.
  const long long step = bar == SB_VERT ? 1 : cell_width_ * 4, page = (long long)info.nPage;
  long long position = bar == SB_VERT ? (long long)first_line_ : x_offset_;
  switch (LOWORD(request)) {
    case SB_LINEUP: position -= step; break;
    case SB_LINEDOWN: position += step; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBTRACK:
    // nTrackPos from GetScrollInfo is the full 32-bit thumb position, unlike the 16-bit one in
    // wParam.
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    // Far past the end; UpdateScrollRanges clamps it to the last position.
    case SB_BOTTOM: position = LLONG_MAX / 2; break;
    // Other requests, SB_ENDSCROLL among them, change nothing.
    default: return;
  }
  position = std::max(0LL, position);
  if (bar == SB_VERT) ScrollTo(size_t(position), x_offset_);
  else ScrollTo(first_line_, position);
}

// Vertically, scrolls the fewest lines that bring the caret's line into view.
void TextBox::EnsureCaretVisible() {
  const toolkit::BoxText& text = editor_.Text();
  const size_t caret = editor_.Caret();
  // The caret is clamped to the text's length before its line is looked up.
  const size_t line = text.LineOf(std::min(caret, text.Length()));
  const size_t rows = RowsInView();
  size_t first = first_line_;
  if (line < first) first = line;
  else if (line >= first + rows) first = line - rows + 1;
  long long x = x_offset_;
  const long long caret_x = (long long)text.ColumnOf(caret) * cell_width_, width = ViewWidth();
  // A caret left of the view puts the offset a quarter width before it: caret_x 100 with width 400
  // gives 0.
  if (caret_x < x) x = std::max(0LL, caret_x - width / 4);
  else if (caret_x + kMargin + 2 > x + width) x = caret_x + width / 4;
  ScrollTo(first, x);
}

// Column 0 lies kMargin pixels in from the left edge when nothing is scrolled; scrolling right
// moves every column left by x_offset_.
long long TextBox::XOf(size_t column) const { return (long long)column * cell_width_ - x_offset_ + kMargin; }

void TextBox::Paint(HDC target, const RECT& area) {
  RECT client;
  GetClientRect(window_, &client);
  // Drawn off screen first, so a repaint while output streams in does not flicker.
  HDC dc = CreateCompatibleDC(target);
  // At least 1 by 1, so a window with an empty client area still gets a bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(target, std::max(1, int(client.right)), std::max(1, int(client.bottom)));
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_font = SelectObject(dc, font_);
  const bool enabled = IsWindowEnabled(window_);
  // A read-only or disabled box gets the button-face background.
  FillRect(dc, &client, GetSysColorBrush(enabled && !editor_.read_only ? COLOR_WINDOW : COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  // Paints one row past RowsInView, for the line cut off at the bottom.
  for (size_t row = 0; row <= RowsInView() && first_line_ + row < LineCount(); ++row) {
    PaintLine(dc, first_line_ + row, int(row) * line_height_, client);
  }
  if (GetFocus() == window_ && enabled) {
    const toolkit::BoxText& text = editor_.Text();
    const size_t caret = std::min(editor_.Caret(), text.Length()), line = text.LineOf(caret);
    // The caret is drawn on any painted row, the partial last row included.
    if (line >= first_line_ && line <= first_line_ + RowsInView()) {
      const int x = int(XOf(text.ColumnOf(caret)));
      const int y = int(line - first_line_) * line_height_;
      // A one-pixel bar the height of a line, drawn over the text.
      RECT bar{x, y, x + 1, y + line_height_};
      FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  // Only the invalid area is copied to the screen.
  BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc, area.left, area.top, SRCCOPY);
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

void TextBox::PaintLine(HDC dc, size_t line, int top, const RECT& client) {
  // With offset 20 and cell 8, the piece starts at column 2.
  const size_t first_column = size_t(x_offset_ / cell_width_);
  // Two columns beyond the width cover cells cut off at either edge.
  const size_t columns = size_t(client.right / cell_width_) + 2;
  const toolkit::BoxText& text = editor_.Text();
  std::optional<toolkit::LinePiece> piece = text.LineInView(line, first_column, columns, false);
  if (!piece) {  // a worker copies the text right now: paint again shortly
    SetTimer(window_, kRepaintTimer, kRepaintAfterMs, nullptr);
    return;
  }
  // For each unit, cells holds its byte position in the piece. A unit's advance is the bytes up to
  // the next unit, or to the piece's end, times the cell width, so a two-byte character takes two
  // cells.
  const toolkit::CellText cells = toolkit::CharactersOnCells(piece->bytes);
  std::vector<INT> advances(cells.units.size());
  for (size_t k = 0; k < advances.size(); ++k) {
    const size_t next = k + 1 < cells.cells.size() ? cells.cells[k + 1] : piece->bytes.size();
    advances[k] = INT(next - cells.cells[k]) * cell_width_;
  }
  const int left = int(XOf(piece->column));
  const bool enabled = IsWindowEnabled(window_);
  auto draw = [&](COLORREF colour) {
    SetTextColor(dc, colour);
    ExtTextOutW(dc, left, top, 0, nullptr, reinterpret_cast<const wchar_t*>(cells.units.data()),
                UINT(cells.units.size()), advances.data());
  };
  // The text is first drawn in the normal colour; the selected part is then filled and the text
  // drawn again over it, clipped, in the highlight colour.
  draw(GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  auto [selection_from, selection_to] = editor_.Selection();
  const size_t start = text.Index().Start(line), end = text.Index().End(line);
  // An empty selection, or one that misses this line, ends the paint here.
  if (selection_from >= selection_to || selection_from > end || selection_to <= start) return;
  const long long from_x = XOf(std::max(selection_from, start) - start);
  // A selection that runs past the line's end covers one more cell, for the selected line end.
  const long long to_x = XOf(std::min(selection_to, end) - start) + (selection_to > end ? cell_width_ : 0);
  // Clamped to just outside the client area, so a far-scrolled position still fits in an int.
  RECT selected{int(std::clamp<long long>(from_x, -1, client.right + 1)), top,
                int(std::clamp<long long>(to_x, -1, client.right + 1)), top + line_height_};
  FillRect(dc, &selected, GetSysColorBrush(COLOR_HIGHLIGHT));
  // Saving and restoring the DC undoes the clip before the next line is painted.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, selected.left, selected.top, selected.right, selected.bottom);
  draw(GetSysColor(COLOR_HIGHLIGHTTEXT));
  RestoreDC(dc, saved);
}

}  // namespace win32

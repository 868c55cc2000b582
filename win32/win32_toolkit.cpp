/*
 * Shows each window that InMemoryToolkit models as a real Win32 window, with one native control
 * per spec row, and keeps those controls in step with the model. A model change calls
 * ControlChanged, which posts a single sync message to a hidden message-only dispatcher window.
 * That message starts a one-shot timer, and when it fires Sync applies every control whose changed
 * flag is set. User actions arrive as WM_COMMAND and WM_NOTIFY in the shared window procedure, and
 * HandleCommand turns them into model writes or raised events. Work asked for from other threads
 * is sent to the dispatcher as a std::function and runs on the user-interface thread.
 */
#include "win32/win32_toolkit.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/code_page.h"
#include "platform/wide_text_win.h"
#include "win32/clipboard.h"
#include "win32/program_icon.h"
#include "win32/web_browser.h"
#include "win32/wide_text.h"

namespace win32 {

using toolkit::ControlEvent;
using toolkit::ControlId;
using toolkit::ControlKind;
using toolkit::ControlSpec;
using toolkit::WindowId;

namespace {

constexpr wchar_t kWindowClass[] = L"QxtxtWindow";
constexpr wchar_t kDispatcherClass[] = L"QxtxtDispatcher";
// A row's child id is its row plus 100, so row 1 gets 101.
constexpr int kFirstControlId = 100;   // control ids: row + this; below it are the dialog ids (IDOK, ...)
constexpr UINT kRunMessage = WM_APP;   // lParam: a std::function<void()> to run
// Posted at most once per burst of model changes (see ControlChanged); it starts kSyncTimer rather
// than syncing at once.
constexpr UINT kSyncMessage = WM_APP + 1;
constexpr UINT_PTR kSyncTimer = 1;
// 16 ms allows about 60 syncs a second at most.
constexpr UINT kFrameMs = 16;  // controls follow the model at screen rate
constexpr int kPointSize = 9;  // the size the control places were made for
constexpr wchar_t kFontFace[] = L"Microsoft YaHei";
// Multi-line boxes set characters on a grid of half-width cells: a face whose
// Latin letters are exactly half as wide as its Chinese ones.
constexpr wchar_t kCellFontFace[] = L"NSimSun";
// Link labels and the fallback web view are drawn blue, status labels green.
constexpr COLORREF kLinkColour = RGB(0, 0, 255), kStatusColour = RGB(0, 128, 0);

// The spec's text bytes are read as chars and widened. These captions serve as window titles, tab
// captions and the first texts of controls.
std::wstring Caption(const ControlSpec& spec) {
  return platform::Wide(std::string_view(reinterpret_cast<const char*>(spec.text.data()), spec.text.size()));
}

HFONT MakeFont(const wchar_t* face, bool underlined) {
  HDC screen = GetDC(nullptr);
  // A negative height asks for the character height rather than the cell height: at 96 dots per
  // inch, -MulDiv(9, 96, 72) gives -12 pixels.
  const int height = -MulDiv(kPointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, underlined, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// The program's icon in the size the system draws for `width_metric` (a
// program without one, such as a test, shows the system's).
HICON ProgramIcon(int width_metric, int height_metric) {
  // With LR_SHARED the system owns the icon, so it is never destroyed here.
  HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QXTXT_PROGRAM_ICON), IMAGE_ICON,
                           GetSystemMetrics(width_metric), GetSystemMetrics(height_metric), LR_SHARED);
  return icon ? static_cast<HICON>(icon) : LoadIconW(nullptr, IDI_APPLICATION);
}

// The static initialiser runs once per process, so later calls return at once. The common controls
// it sets up are the tab, status bar and progress classes that MakeControl uses.
void RegisterClasses() {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX common{sizeof common, ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&common);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    // Both sizes from the drawings for them: left to itself, the title bar
    // would shrink the large one.
    type.hIcon = ProgramIcon(SM_CXICON, SM_CYICON);
    type.hIconSm = ProgramIcon(SM_CXSMICON, SM_CYSMICON);
    // Until the procedure is swapped, messages sent during CreateWindowExW (WM_CREATE and the
    // like) get only default handling.
    type.lpfnWndProc = DefWindowProcW;  // each window sets its own once made
    type.lpszClassName = kWindowClass;
    RegisterClassExW(&type);
    // The dispatcher class reuses every other setting of the window class.
    type.lpszClassName = kDispatcherClass;
    RegisterClassExW(&type);
    return true;
  }();
  (void)registered;
}

// A group box paints its frame and caption only; what lies inside takes the
// window's colour here, or nothing would be painted there.
LRESULT CALLBACK GroupBoxProcedure(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
  if (message != WM_ERASEBKGND) return DefSubclassProc(box, message, w, l);
  RECT inside;
  GetClientRect(box, &inside);
  FillRect(reinterpret_cast<HDC>(w), &inside, GetSysColorBrush(COLOR_BTNFACE));
  // A non-zero return tells the system the background has been erased.
  return 1;
}

// The sum of the places of a row and its parents up to the window's own row.
POINT Offset(std::span<const ControlSpec> rows, int row) {
  POINT at{0, 0};
  // Stops at row 0, so the window's own place is never added; each chain of parents must reach row
  // 0. Example: a button at (10, 20) in a group box at (100, 50) on the window ends up at (110,
  // 70).
  for (; row > 0; row = rows[row].parent) {
    at.x += rows[row].place.left;
    at.y += rows[row].place.top;
  }
  return at;
}

// The tab page a row lies on, or -1.
int PageOf(std::span<const ControlSpec> rows, int row) {
  // Starts at the parent, so a tab page is not its own page; with nested pages the nearest one is
  // returned.
  for (row = rows[row].parent; row > 0; row = rows[row].parent) {
    if (rows[row].kind == ControlKind::kTabPage) return row;
  }
  return -1;
}

}  // namespace

struct Win32Toolkit::Control {
  // Points into the model's spec rows. HandleWindowMessage recovers the row index from it by
  // pointer difference.
  const ControlSpec* spec;
  // Stays null for rows that get no window, such as tab pages and drop objects; for row 0 it is
  // the top window.
  HWND handle = nullptr;
  // Set only for multi-line edit boxes.
  std::unique_ptr<TextBox> box;
  int page = -1;        // the row of the tab page it lies on, or -1
  // Counted from 0 in row order as BuildWindow meets tab pages. MakeControl inserts the tab item
  // at this index, and ShowSelectedPage compares it with the selection.
  int page_number = 0;  // of a tab page: its index in the tab control
  std::unique_ptr<WebBrowser> browser;  // of a web view: the control, where it could be made
  // Set by ShowWebPage; while it is empty, a click does nothing.
  std::string address;  // of a web view without it: the page it links to
};

struct Win32Toolkit::Fonts {
  HFONT plain = MakeFont(kFontFace, false);
  HFONT underlined = MakeFont(kFontFace, true);
  HFONT cells = MakeFont(kCellFontFace, false);
  // fonts_ is a member, so this runs after ~Win32Toolkit's body has destroyed the windows that use
  // these fonts.
  ~Fonts() {
    for (HFONT font : {plain, underlined, cells}) DeleteObject(font);
  }
};

Win32Toolkit::Win32Toolkit(toolkit::WindowList windows)
    : InMemoryToolkit(windows), ui_thread_(GetCurrentThreadId()), fonts_(std::make_unique<Fonts>()) {
  // A single-threaded apartment, as WebBrowser needs; CoUninitialize in the destructor balances
  // it.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);  // for the shell
  RegisterClasses();
  // HWND_MESSAGE makes the dispatcher message-only: it is never shown and takes the run and sync
  // messages, and it owns the clipboard.
  dispatcher_ = CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  // The pointer is stored before the procedure is swapped in, so DispatcherProcedure finds it on
  // its very first message.
  SetWindowLongPtrW(dispatcher_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(dispatcher_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DispatcherProcedure));
  controls_.resize(windows.size());
  closed_.assign(windows.size(), 0);
  for (size_t w = 0; w < windows.size(); ++w) {
    // Each window is built before it is attached as the model's view, so ControlChanged never
    // meets a window without controls.
    BuildWindow(WindowId(w));
    Model(WindowId(w)).AttachView(this);
  }
  // Applies every control, changed or not, so the windows start out showing the model's state.
  ForEachControl([this](ControlId id) { Apply(id); });
  // Clears the changed flags that are still pending and lets the text boxes catch up fully.
  SyncAll();
}

Win32Toolkit::~Win32Toolkit() {
  for (size_t w = 0; w < controls_.size(); ++w) {
    // Detached first, so no ControlChanged arrives during teardown. Browsers go before their
    // parent window, as WebBrowser requires, and destroying row 0's window takes its children with
    // it.
    Model(WindowId(w)).AttachView(nullptr);
    for (auto& control : controls_[w]) control->browser.reset();
    DestroyWindow(controls_[w][0]->handle);
  }
  DestroyWindow(dispatcher_);
  CoUninitialize();
}

Win32Toolkit::Control& Win32Toolkit::Of(ControlId control) const { return *controls_[size_t(control.window)][control.index]; }

HWND Win32Toolkit::Window(WindowId window) const { return controls_[size_t(window)][0]->handle; }

HWND Win32Toolkit::Handle(ControlId control) const { return Of(control).handle; }

TextBox* Win32Toolkit::Box(ControlId control) const { return Of(control).box.get(); }

// ---- building ----

void Win32Toolkit::BuildWindow(WindowId window) {
  // Control::spec points into the storage behind this span, which outlives the toolkit's use of
  // it.
  const auto rows = Model(window).Spec().controls;
  auto& controls = controls_[size_t(window)];
  const toolkit::Place& own = rows[0].place;
  // The place gives the outer size, frame included. WS_CLIPCHILDREN keeps the window from painting
  // over its controls.
  HWND top = CreateWindowExW(0, kWindowClass, Caption(rows[0]).c_str(),
                             WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, own.left,
                             own.top, own.width, own.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // The window number goes in the user data and the toolkit in a property, because WindowProcedure
  // needs both.
  SetWindowLongPtrW(top, GWLP_USERDATA, LONG_PTR(size_t(window)));
  SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcedure));
  // Until this property exists, WindowProcedure hands messages to DefWindowProcW.
  SetPropW(top, L"qxtxt.toolkit", this);
  SendMessageW(top, WM_SETFONT, WPARAM(fonts_->plain), FALSE);
  std::vector<HWND> containers;  // tab controls and group boxes: beneath the controls they hold
  int pages = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    auto control = std::make_unique<Control>();
    control->spec = &rows[i];
    control->page = i == 0 ? -1 : PageOf(rows, int(i));
    if (rows[i].kind == ControlKind::kTabPage) control->page_number = pages++;
    // The entry is pushed before MakeControl, which reads it and, for a tab page, its tab
    // control's handle. A tab control's row must therefore come before its pages.
    controls.push_back(std::move(control));
    if (i == 0) {
      controls[0]->handle = top;
      continue;
    }
    // Every control is a child of the top window rather than of its container, so its place is
    // made absolute by Offset.
    const POINT at = Offset(rows, int(i));
    const toolkit::Place& place = rows[i].place;
    HWND handle = MakeControl(ControlId{window, uint16_t(i)}, top, RECT{at.x, at.y, at.x + place.width, at.y + place.height});
    controls[i]->handle = handle;
    if (rows[i].kind == ControlKind::kTabControl || rows[i].kind == ControlKind::kGroupBox) containers.push_back(handle);
  }
  // Later containers lie inside earlier ones: the first ends up lowest.
  for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
    // Sending them to the bottom last first leaves the first container lowest and every other
    // control above all the containers. Example: containers A and B end up ordered ..., B, A.
    SetWindowPos(*it, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  for (size_t i = 1; i < rows.size(); ++i) {
    // Hides every page's controls except those of the selected page.
    if (rows[i].kind == ControlKind::kTabControl) ShowSelectedPage(window, controls[i]->handle);
  }
}

HWND Win32Toolkit::MakeControl(ControlId control, HWND top, RECT place) {
  const ControlSpec& spec = *Of(control).spec;
  const std::wstring caption = Caption(spec);
  const DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  const wchar_t* type = nullptr;
  DWORD style = child, extended = 0;
  switch (spec.kind) {
    case ControlKind::kWindow:
    case ControlKind::kDropObject:
      // Row 0 is made in BuildWindow; a drop object has no window, and its drops land on the edit
      // box paired with it in RegisterFileDrop.
      return nullptr;
    case ControlKind::kTabPage: {
      HWND tab = Of(ControlId{control.window, uint16_t(spec.parent)}).handle;
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      // Copied because pszText needs a non-const pointer.
      std::wstring text = caption;
      item.pszText = text.data();
      // A page is only a tab item. Its controls are children of the top window, shown and hidden
      // by ShowSelectedPage.
      SendMessageW(tab, TCM_INSERTITEMW, WPARAM(Of(control).page_number), LPARAM(&item));
      return nullptr;
    }
    case ControlKind::kStatusBar:
      type = STATUSCLASSNAMEW;
      break;
    case ControlKind::kTabControl:
      type = WC_TABCONTROLW;
      style |= WS_TABSTOP;
      break;
    case ControlKind::kGroupBox:
      type = L"BUTTON";
      style |= BS_GROUPBOX;
      break;
    case ControlKind::kLabel:
      // Labels show texts from the service too: plain text, "&" included.
      type = L"STATIC";
      // SS_NOTIFY makes clicks send STN_CLICKED to HandleCommand. SS_CENTERIMAGE centres one line
      // of text vertically.
      style |= SS_LEFT | SS_CENTERIMAGE | SS_NOTIFY | SS_NOPREFIX;
      break;
    case ControlKind::kButton:
      type = L"BUTTON";
      style |= BS_PUSHBUTTON | WS_TABSTOP;
      break;
    case ControlKind::kCheckBox:
      type = L"BUTTON";
      style |= BS_CHECKBOX | WS_TABSTOP;
      break;
    case ControlKind::kRadioButton:
      type = L"BUTTON";
      style |= BS_RADIOBUTTON | WS_TABSTOP;
      break;
    case ControlKind::kEditBox:
      if (spec.style & toolkit::kMultiLine) {
        // A multi-line box is a TextBox on the cell font with the usual id; its editor's hooks
        // lead back into this toolkit.
        Of(control).box = std::make_unique<TextBox>(ModelOf(control), control, top, place,
                                                    kFirstControlId + control.index, spec.style, fonts_->cells);
        Of(control).box->Editor().hooks = HooksOfBox(control);
        HWND handle = Of(control).box->Handle();
        ShowWindow(handle, SW_SHOW);
        return handle;
      }
      type = L"EDIT";
      // ES_AUTOHSCROLL lets typing run past the box's width.
      style |= ES_AUTOHSCROLL | WS_TABSTOP | (spec.style & toolkit::kCentred ? ES_CENTER : 0);
      extended = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kWebView:
      // On success the browser's own child window stands as the handle; otherwise the code falls
      // through to a static link.
      if ((Of(control).browser = WebBrowser::Create(top, place))) return Of(control).browser->Handle();
      // Without the browser control, a link that opens the page in the browser.
      type = L"STATIC";
      style |= SS_CENTER | SS_NOTIFY | SS_NOPREFIX | WS_BORDER;
      break;
    case ControlKind::kProgressBar:
      type = PROGRESS_CLASSW;
      break;
  }
  // A tab control takes no caption, because its captions are its tab items.
  HWND handle = CreateWindowExW(extended, type, spec.kind == ControlKind::kTabControl ? L"" : caption.c_str(), style,
                                place.left, place.top, place.right - place.left, place.bottom - place.top, top,
                                reinterpret_cast<HMENU>(INT_PTR(kFirstControlId + control.index)),
                                GetModuleHandleW(nullptr), nullptr);
  // Link labels, and the fallback web view, get the underlined font.
  const bool link = (spec.kind == ControlKind::kLabel && (spec.style & toolkit::kLink)) ||
                    spec.kind == ControlKind::kWebView;
  SendMessageW(handle, WM_SETFONT, WPARAM(link ? fonts_->underlined : fonts_->plain), FALSE);
  if (spec.kind == ControlKind::kGroupBox) SetWindowSubclass(handle, GroupBoxProcedure, 0, 0);
  return handle;
}

// ---- messages ----

LRESULT CALLBACK Win32Toolkit::DispatcherProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<Win32Toolkit*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case kRunMessage:
      (*reinterpret_cast<const std::function<void()>*>(l))();
      return 0;
    case kSyncMessage:
      // Setting the same timer id again restarts it, so the sync follows a frame after the
      // message.
      SetTimer(window, kSyncTimer, kFrameMs, nullptr);
      return 0;
    case WM_TIMER:
      // Killed first, so each scheduled sync runs once.
      KillTimer(window, w);
      // Passing false applies the changed controls and skips the CatchUpNow pass.
      self->Sync(false);
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

LRESULT CALLBACK Win32Toolkit::WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = static_cast<Win32Toolkit*>(GetPropW(window, L"qxtxt.toolkit"));
  if (!self) return DefWindowProcW(window, message, w, l);
  return self->HandleWindowMessage(window, WindowId(GetWindowLongPtrW(window, GWLP_USERDATA)), message, w, l);
}

LRESULT Win32Toolkit::HandleWindowMessage(HWND top, WindowId window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      // For control notifications lParam is the child's handle; for commands with no control it is
      // null and Find gives nullptr.
      if (Control* control = Find(reinterpret_cast<HWND>(l))) {
        HandleCommand(ControlId{window, uint16_t(control->spec - Model(window).Spec().controls.data())}, HIWORD(w));
      }
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(l);
      // Only a change of tab is acted on; every other notification returns 0.
      if (header->code == TCN_SELCHANGE) ShowSelectedPage(window, header->hwndFrom);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // Every child that asks for static colours gets the window's face colour as its background.
      return ColourLabel(reinterpret_cast<HWND>(l), reinterpret_cast<HDC>(w));
    case WM_SETCURSOR:
      // wParam is the window under the cursor. Returning TRUE keeps the default handling from
      // putting the arrow back.
      if (SetCursorOver(reinterpret_cast<HWND>(w))) return TRUE;
      break;
    case WM_CLOSE:
      // Closing only hides the window, so a modal window can run again. Closing window 0 ends the
      // main message loop.
      ShowWindow(top, SW_HIDE);
      // This flag is what ends RunMessageLoop for a modal window.
      closed_[size_t(window)] = 1;
      if (window == WindowId{0}) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(top, message, w, l);
}

Win32Toolkit::Control* Win32Toolkit::Find(HWND child) {
  // Searches linearly through every control of every window.
  if (!child) return nullptr;
  for (auto& window : controls_) {
    for (auto& control : window) {
      if (control->handle == child) return control.get();
    }
  }
  return nullptr;
}

void Win32Toolkit::HandleCommand(ControlId control, int notification) {
  const ControlSpec& spec = *Of(control).spec;
  HWND handle = Of(control).handle;
  switch (spec.kind) {
    case ControlKind::kButton:
      if (notification == BN_CLICKED) RaiseEvent(control);
      break;
    case ControlKind::kCheckBox:
      if (notification == BN_CLICKED) {
        // BS_CHECKBOX does not tick itself: the model is flipped, and Sync(false) shows the tick
        // at once rather than a frame later.
        ModelOf(control).SetTicked(control, !ModelOf(control).IsTicked(control));
        Sync(false);
      }
      break;
    case ControlKind::kRadioButton:
      if (notification == BN_CLICKED) {
        ModelOf(control).SetTicked(control, true);  // the model clears the others of its group
        Sync(false);
      }
      break;
    case ControlKind::kLabel:
      // A label raises an event only when its spec names the left-mouse press.
      if (notification == STN_CLICKED && spec.event == ControlEvent::kLeftMousePressed) RaiseEvent(control);
      break;
    case ControlKind::kWebView:
      // Only the fallback link has an address; a browser-backed view leaves it empty.
      if (notification == STN_CLICKED && !Of(control).address.empty()) OpenUrl(Of(control).address);
      break;
    case ControlKind::kEditBox:
      // Stored at once; a program write being copied in is no user edit.
      if (notification == EN_CHANGE && !applying_) {
        // The length leaves out the terminator; the size of +1 lets GetWindowTextW write its
        // terminator over the string's own.
        std::wstring text(size_t(GetWindowTextLengthW(handle)), L'\0');
        GetWindowTextW(handle, text.data(), int(text.size() + 1));
        ModelOf(control).WriteText(control, FromWide(text));
      }
      break;
    default:
      break;
  }
}

void Win32Toolkit::SelectPage(ControlId tab_control, int page) {
  // The call is synchronous, so capturing by reference is enough.
  RunOnUiThread([&] {
    SendMessageW(Handle(tab_control), TCM_SETCURSEL, WPARAM(page), 0);
    ShowSelectedPage(tab_control.window, Handle(tab_control));
  });
}

void Win32Toolkit::ShowSelectedPage(WindowId window, HWND tab_control) {
  // With no selection this gives -1, and every page's controls are hidden.
  const int selected = int(SendMessageW(tab_control, TCM_GETCURSEL, 0, 0));
  auto& controls = controls_[size_t(window)];
  for (auto& control : controls) {
    if (control->page < 0 || !control->handle) continue;
    const Control& page = *controls[size_t(control->page)];
    // Skips controls on pages of other tab controls.
    if (Of(ControlId{window, uint16_t(page.spec->parent)}).handle != tab_control) continue;
    ShowWindow(control->handle, page.page_number == selected ? SW_SHOW : SW_HIDE);
  }
}

LRESULT Win32Toolkit::ColourLabel(HWND label, HDC dc) {
  const Control* control = Find(label);
  // A child that is not one of ours is treated as having no style bits.
  const uint16_t style = control ? control->spec->style : 0;
  const bool link = control && (control->spec->kind == ControlKind::kWebView || (style & toolkit::kLink));
  if (link) SetTextColor(dc, kLinkColour);
  // Set after the link colour, so a status label shows green even if it is also a link.
  if (control && control->spec->kind == ControlKind::kLabel && (style & toolkit::kStatus)) {
    SetTextColor(dc, kStatusColour);
  }
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

bool Win32Toolkit::SetCursorOver(HWND child) {
  const Control* control = Find(child);
  if (!control) return false;
  const bool link = (control->spec->kind == ControlKind::kLabel && (control->spec->style & toolkit::kLink)) ||
                    (control->spec->kind == ControlKind::kWebView && !control->browser);
  if (!link) return false;
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return true;
}

// ---- following the model ----

void Win32Toolkit::ControlChanged(ControlId) {
  // exchange returns the old value, so only the first change since the last Sync posts. Changes
  // that follow fold into that pending post, whichever thread makes them.
  if (sync_scheduled_.exchange(true)) return;
  PostMessageW(dispatcher_, kSyncMessage, 0, 0);
}

void Win32Toolkit::SyncAll() { Sync(true); }

void Win32Toolkit::Sync(bool without_budget) {
  // Cleared before applying, so a change made during Apply schedules a new sync.
  sync_scheduled_ = false;
  ForEachControl([this](ControlId id) {
    if (ModelOf(id).TakeChanged(id)) Apply(id);
  });
  if (!without_budget) return;
  ForEachControl([this](ControlId id) {
    if (TextBox* box = Box(id)) box->Editor().CatchUpNow();
  });
}

bool Win32Toolkit::ControlsCaughtUp() const {
  // A pending sync means some controls are behind.
  if (sync_scheduled_) return false;
  bool caught_up = true;
  ForEachControl([&](ControlId id) {
    if (TextBox* box = Box(id); box && !box->Editor().CaughtUp()) caught_up = false;
  });
  return caught_up;
}

void Win32Toolkit::Apply(ControlId control) {
  toolkit::ControlModel& model = ModelOf(control);
  const ControlSpec& spec = model.SpecOf(control);
  HWND handle = Handle(control);
  // Rows without a window, such as tab pages and drop objects, are skipped.
  if (!handle) return;
  // The top window is never disabled here, so it keeps taking input.
  if (spec.kind != ControlKind::kWindow) EnableWindow(handle, model.IsEnabled(control));
  switch (spec.kind) {
    case ControlKind::kWindow:
    case ControlKind::kLabel:
      // For row 0 this sets the window's title.
      SetWindowTextW(handle, ToWide(model.ReadText(control)).c_str());
      break;
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      SendMessageW(handle, BM_SETCHECK, model.IsTicked(control) ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case ControlKind::kEditBox:
      if (TextBox* box = Box(control)) {
        box->Editor().Follow();
      } else {
        const std::wstring text = ToWide(model.ReadText(control));
        // Comparing first leaves an unchanged box alone, caret included. applying_ keeps the
        // EN_CHANGE from SetWindowTextW from being written back.
        std::wstring shown(size_t(GetWindowTextLengthW(handle)), L'\0');
        GetWindowTextW(handle, shown.data(), int(shown.size() + 1));
        applying_ = true;
        if (shown != text) SetWindowTextW(handle, text.c_str());
        applying_ = false;
      }
      break;
    default:
      break;
  }
}

// ---- windows and their message loops ----

void Win32Toolkit::RunMessageLoop(const char* closed) {
  MSG message;
  // With closed null the loop runs until WM_QUIT; otherwise it runs until *closed is set.
  while (!(closed && *closed)) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
      // GetMessageW has taken the WM_QUIT. Posting it again lets the outer main loop end too.
      if (closed) PostQuitMessage(int(message.wParam));  // for the outer loop
      return;
    }
    // Tab and the arrow keys move between controls, as in a dialog.
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // IsDialogMessageW handles the keys; messages for the dispatcher skip it.
    if (root && root != dispatcher_ && IsDialogMessageW(root, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Toolkit::RunMainWindow(WindowId window) {
  ShowWindow(Window(window), SW_SHOW);
  UpdateWindow(Window(window));
  // kCreated is raised once the window is shown, and kDestroyed once its loop ends, though the
  // window itself lives on.
  RaiseWindowEvent(window, ControlEvent::kCreated);
  RunMessageLoop(nullptr);
  RaiseWindowEvent(window, ControlEvent::kDestroyed);
}

void Win32Toolkit::RunModalWindow(WindowId window, WindowId owner) {
  HWND dialog = Window(window), owner_window = Window(owner);
  // Making the main window the owner keeps the dialog above it.
  SetWindowLongPtrW(dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner_window));
  // Reset so a dialog closed before can run again.
  closed_[size_t(window)] = 0;
  EnableWindow(owner_window, FALSE);
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  RaiseWindowEvent(window, ControlEvent::kCreated);
  RunMessageLoop(&closed_[size_t(window)]);
  // The owner is enabled again before the dialog is hidden, so the system can hand activation back
  // to it.
  EnableWindow(owner_window, TRUE);
  ShowWindow(dialog, SW_HIDE);
  SetForegroundWindow(owner_window);
  RaiseWindowEvent(window, ControlEvent::kDestroyed);
}

// Posted, so it can be called from any thread or from inside a handler; the closing goes through
// WM_CLOSE handling.
void Win32Toolkit::CloseWindow(WindowId window) { PostMessageW(Window(window), WM_CLOSE, 0, 0); }

// ---- services that need the screen ----

void Win32Toolkit::RunOnUiThread(const std::function<void()>& work) {
  // Already on the user-interface thread, the work runs directly.
  if (GetCurrentThreadId() == ui_thread_) return work();
  // SendMessageW blocks until the dispatcher has run the work, so whatever the work captures by
  // reference outlives it. The user-interface thread must be pumping messages for this to return.
  SendMessageW(dispatcher_, kRunMessage, 0, reinterpret_cast<LPARAM>(&work));
}

void Win32Toolkit::SetClipboardText(std::string_view text) {
  RunOnUiThread([this, text] {
    // The dispatcher owns the clipboard, and line ends become CR LF.
    win32::SetClipboardText(dispatcher_, toolkit::PlatformText(text, toolkit::PlatformLines::kCrLf));
  });
}

void Win32Toolkit::OpenWebAddress(std::string_view text) {
  // Converted on the calling thread, before the hand-over.
  const std::wstring address = ToWide(text);
  RunOnUiThread([&address] { ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL); });
}

int Win32Toolkit::ShowMessageBox(std::string_view text, std::string_view caption) {
  const std::wstring body = ToWide(text), title = ToWide(caption);
  int pressed = IDOK;
  // Only an OK button is offered; MessageBoxW gives 0 if the box cannot be shown.
  RunOnUiThread([&] { pressed = MessageBoxW(Window(), body.c_str(), title.c_str(), MB_OK); });
  return pressed;
}

bool Win32Toolkit::RegisterFileDrop(ControlId drop_object, ControlId edit_box) {
  // The edit box takes dropped files only once the base toolkit has accepted the pairing.
  if (!InMemoryToolkit::RegisterFileDrop(drop_object, edit_box)) return false;
  RunOnUiThread([this, edit_box] { DragAcceptFiles(Handle(edit_box), TRUE); });
  return true;
}

void Win32Toolkit::ShowWebPage(ControlId web_view, std::string_view address) {
  // The base toolkit records the address.
  InMemoryToolkit::ShowWebPage(web_view, address);
  const std::string page(address);
  RunOnUiThread([this, web_view, &page] {
    if (WebBrowser* browser = Of(web_view).browser.get()) {
      // An empty address shows a blank page.
      browser->Navigate(page.empty() ? L"about:blank" : ToWide(page));
      return;
    }
    // The fallback keeps the address for clicks and shows a caption line with the address below
    // it; an empty address clears the text.
    Of(web_view).address = page;
    const std::wstring label = page.empty() ? std::wstring() : platform::Wide("帮助反馈页（点击在浏览器中打开）：\r\n") + ToWide(page);
    SetWindowTextW(Handle(web_view), label.c_str());
  });
}

void Win32Toolkit::SetProgressRange(ControlId bar, int minimum, int maximum) {
  InMemoryToolkit::SetProgressRange(bar, minimum, maximum);
  // Posted, so the call returns without waiting for the bar. PBM_SETRANGE32 takes the full int
  // range.
  PostMessageW(Handle(bar), PBM_SETRANGE32, WPARAM(minimum), LPARAM(maximum));
}

void Win32Toolkit::SetProgressPosition(ControlId bar, int position) {
  InMemoryToolkit::SetProgressPosition(bar, position);
  // Posted like the range, so a range set first is in place before this position arrives.
  PostMessageW(Handle(bar), PBM_SETPOS, WPARAM(position), 0);
}

}  // namespace win32

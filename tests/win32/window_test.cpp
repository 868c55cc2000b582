// The Win32 toolkit with the tool's windows, driven as a person drives it:
// through window messages (keys, clicks, drops) on an X display under Wine,
// and read back through the Windows API against the control tables.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/commands.h"
#include "jobs/extract_columns.h"
#include "app/tool.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "update/update_window_controls.h"
#include "platform/code_page.h"
#include "platform/wide_text_win.h"
#include "tests/http/test_server.h"
#include "tests/toolkit/box_editor_script.h"
#include "tests/win32/browser_recorder.h"
#include "tests/win32/tool_icon_check.h"
#include "win32/clipboard.h"
#include "win32/text_box.h"
#include "win32/wide_text.h"
#include "win32/win32_toolkit.h"

namespace {

using namespace main_window;
using toolkit::ControlId;
using toolkit::ControlKind;
using toolkit::ControlSpec;
using toolkit::WindowId;

// Reinterprets the u8 literal's bytes as plain chars and converts the UTF-8 to UTF-16.
std::wstring Wide(std::u8string_view utf8) {
  return platform::Wide(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

std::wstring WindowText(HWND window) {
  // The string is sized from WM_GETTEXTLENGTH. WM_GETTEXT is given one more unit so its terminator
  // lands on the string's own trailing null.
  std::wstring text(size_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)), L'\0');
  SendMessageW(window, WM_GETTEXT, text.size() + 1, LPARAM(text.data()));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// A control's place in its window's client area.
RECT PlaceOf(HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  // Two POINTs, top-left and bottom-right, are converted from screen coordinates to the root
  // window's client area.
  MapWindowPoints(HWND_DESKTOP, GetAncestor(control, GA_ROOT), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  // If the control reports no font, GetObjectW fails and the zeroed LOGFONTW is returned, with an
  // empty face name.
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

std::wstring ClipboardText() {
  std::wstring text;
  // An empty result also means the clipboard could not be opened.
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(memory));
    GlobalUnlock(memory);
  }
  CloseClipboard();
  return text;
}

void PutOnClipboard(const std::wstring& text) {
  // After SetClipboardData the memory belongs to the clipboard, so it is not freed here.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  // Being a void helper, a failed ASSERT returns early and leaves the memory unfreed.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

// The files of a drop, as the shell hands them to a window.
HDROP MakeDrop(const std::vector<std::wstring>& paths) {
  std::wstring names;
  // A double-null-terminated list: for example, {L"a", L"b"} gives "a\0b\0\0".
  for (const std::wstring& path : paths) names += path + L'\0';
  names += L'\0';
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // pFiles is the offset of the list from the header's start; fWide marks the names as UTF-16.
  // GMEM_ZEROINIT leaves the drop point and fNC at zero.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// The width a control gives its caption, as Windows draws one: beside a
// check box's or radio button's mark (the menu check mark's width, then half
// a digit's), inside a button's edges, within a group box's frame (a
// caption starts some pixels in), all of a label. -1 for other controls.
int CaptionRoom(HWND control, HDC dc) {
  // For example, a check box 100 pixels wide with a 13-pixel check mark and an 8-pixel digit
  // leaves 100 - 13 - 4 = 83.
  RECT client;
  GetClientRect(control, &client);
  const int width = client.right - client.left;
  if (ClassOf(control) == L"Static") return width;
  if (ClassOf(control) != L"Button") return -1;
  switch (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      INT digit = 0;
      GetCharWidth32W(dc, L'0', L'0', &digit);
      return width - GetSystemMetrics(SM_CXMENUCHECK) - digit / 2;
    }
    case BS_GROUPBOX:
      return width - 16;
    default:
      return width - 2 * GetSystemMetrics(SM_CXEDGE);
  }
}

// The captions of the shown controls of `window` wider than the room their
// control gives them, in the control's font, each with both widths.
std::vector<std::string> CutCaptions(win32::Win32Toolkit& toolkit, WindowId window) {
  std::vector<std::string> cut;
  const size_t count = toolkit.Model(window).Spec().controls.size();
  // Row 0 of a spec is the window itself, so the controls start at index 1.
  for (size_t i = 1; i < count; ++i) {
    HWND control = toolkit.Handle(ControlId{window, uint16_t(i)});
    const std::wstring caption = control ? WindowText(control) : L"";
    // Controls without a window, without a caption or not shown are skipped, so only the current
    // page is measured.
    if (caption.empty() || !IsWindowVisible(control)) continue;
    HDC dc = GetDC(control);
    // The text is measured in the control's own font; the old font goes back before the DC is
    // released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &extent);
    const int room = CaptionRoom(control, dc);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    // A room of -1 means the class has no caption to fit.
    if (room >= 0 && extent.cx > room) {
      cut.push_back(win32::FromWide(caption) + " (" + std::to_string(extent.cx) + " > " + std::to_string(room) + ")");
    }
  }
  return cut;
}

// Each test gets a fresh Win32Toolkit with the tool's windows. Its events go to app::HandleEvent,
// file drops are registered, the windows are shown, and waiting messages are dispatched before the
// test starts.
class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit_ = std::make_unique<win32::Win32Toolkit>(app::ToolWindows());
    toolkit_->SetEventHandler([this](ControlId control, toolkit::ControlEvent event, std::string_view argument) {
      app::HandleEvent(*toolkit_, control, event, argument);
    });
    app::RegisterFileDrops(*toolkit_);
    toolkit_->Show();
    Pump();
  }
  void TearDown() override {
    // Workers may still be writing to controls, so they must finish before the toolkit and its
    // windows are destroyed.
    toolkit_->WaitForWorkers();
    toolkit_.reset();
  }

  HWND H(ControlId control) const { return toolkit_->Handle(control); }

  // Dispatches this thread's messages until `done` holds (true) or 20 s
  // have passed (false); without `done`, until none is waiting.
  bool Pump(const std::function<bool()>& done = {}) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      MSG message;
      bool any = false;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      // With `done`, it is checked after each full drain. Without it, a pass that found no message
      // ends the pump.
      if (done ? done() : !any) return true;
      if (std::chrono::steady_clock::now() > give_up) return false;
      // Sleeps up to 10 ms or until input arrives, instead of spinning.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }

  void Type(HWND window, std::wstring_view keys) {
    // Each character is posted as WM_CHAR with no key data: "\r" acts as Enter, and "\x01", "\x03"
    // and "\x16" as Ctrl+A, Ctrl+C and Ctrl+V.
    for (wchar_t key : keys) PostMessageW(window, WM_CHAR, key, 0);
    Pump();
  }

  std::unique_ptr<win32::Win32Toolkit> toolkit_;
};

// What each kind of control is made of.
struct KindForm {
  ControlKind kind;
  const wchar_t* window_class;
  DWORD style_mask, style;
};
constexpr KindForm kForms[] = {
    {ControlKind::kTabControl, L"SysTabControl32", 0, 0},
    {ControlKind::kGroupBox, L"Button", BS_TYPEMASK, BS_GROUPBOX},
    {ControlKind::kLabel, L"Static", 0, 0},
    {ControlKind::kButton, L"Button", BS_TYPEMASK, BS_PUSHBUTTON},
    {ControlKind::kCheckBox, L"Button", BS_TYPEMASK, BS_CHECKBOX},
    {ControlKind::kRadioButton, L"Button", BS_TYPEMASK, BS_RADIOBUTTON},
    {ControlKind::kProgressBar, L"msctls_progress32", 0, 0},
    {ControlKind::kStatusBar, L"msctls_statusbar32", 0, 0},
};

TEST_F(Win32Window, EveryControlSitsAtItsTablePlaceWithItsCaptionAndKind) {
  for (const toolkit::WindowSpec* window : app::ToolWindows()) {
    const auto rows = window->controls;
    HWND top = toolkit_->Window(window->id);
    RECT outer;
    GetWindowRect(top, &outer);
    // Row 0 holds the window's outer rectangle in screen coordinates and its title.
    EXPECT_EQ(outer.left, rows[0].place.left);
    EXPECT_EQ(outer.top, rows[0].place.top);
    EXPECT_EQ(outer.right - outer.left, rows[0].place.width);
    EXPECT_EQ(outer.bottom - outer.top, rows[0].place.height);
    EXPECT_EQ(WindowText(top), Wide(rows[0].text));
    for (size_t i = 1; i < rows.size(); ++i) {
      const ControlSpec& row = rows[i];
      SCOPED_TRACE(std::string(reinterpret_cast<const char*>(row.name.data()), row.name.size()));
      HWND control = H(ControlId{window->id, uint16_t(i)});
      // Tab pages and drop objects exist only in the table, with no window of their own.
      if (row.kind == ControlKind::kTabPage || row.kind == ControlKind::kDropObject) {
        EXPECT_EQ(control, nullptr);
        continue;
      }
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(GetAncestor(control, GA_ROOT), top);
      // Kinds not listed in kForms, such as edit boxes, are checked further down instead.
      for (const KindForm& form : kForms) {
        if (form.kind != row.kind) continue;
        EXPECT_EQ(ClassOf(control), form.window_class);
        EXPECT_EQ(GetWindowLongW(control, GWL_STYLE) & form.style_mask, form.style);
      }
      const RECT place = PlaceOf(control);
      if (row.kind != ControlKind::kStatusBar) {  // a status bar keeps to its window's foot
        int left = 0, top_edge = 0;
        // The expected place sums the offsets up the parent chain, stopping before row 0, whose
        // place is on the screen. For example, a control at (10, 5) in a group at (20, 30) must
        // sit at (30, 35) in the client area.
        for (int r = int(i); r > 0; r = rows[r].parent) {
          left += rows[r].place.left;
          top_edge += rows[r].place.top;
        }
        EXPECT_EQ(place.left, left);
        EXPECT_EQ(place.top, top_edge);
        EXPECT_EQ(place.right - place.left, row.place.width);
        EXPECT_EQ(place.bottom - place.top, row.place.height);
      }
      const bool captioned = row.kind == ControlKind::kButton || row.kind == ControlKind::kCheckBox ||
                             row.kind == ControlKind::kRadioButton || row.kind == ControlKind::kGroupBox ||
                             row.kind == ControlKind::kLabel;
      if (captioned) {
        EXPECT_EQ(WindowText(control), Wide(row.text));
      }
      if (row.kind == ControlKind::kCheckBox || row.kind == ControlKind::kRadioButton) {
        // The tick shown must follow the table's kTicked flag.
        EXPECT_EQ(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED, (row.style & toolkit::kTicked) != 0);
      }
      if (row.kind == ControlKind::kEditBox) {
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        const bool multi = row.style & toolkit::kMultiLine;
        // Multi-line boxes have a vertical bar, and also a horizontal one unless kVerticalOnly is
        // set.
        EXPECT_EQ((style & WS_VSCROLL) != 0, multi);
        EXPECT_EQ((style & WS_HSCROLL) != 0, multi && !(row.style & toolkit::kVerticalOnly));
        if (!multi) {
          // Only single-line boxes are required to be the system Edit class.
          EXPECT_EQ(ClassOf(control), L"Edit");
        }
        if (row.style & toolkit::kCentred) {
          EXPECT_TRUE(style & ES_CENTER);
        }
      }
      const bool cells = row.kind == ControlKind::kEditBox && (row.style & toolkit::kMultiLine);
      // Multi-line edit boxes use NSimSun; every other control uses Microsoft YaHei.
      EXPECT_STREQ(FontOf(control).lfFaceName, cells ? L"NSimSun" : L"Microsoft YaHei");
    }
  }
  HWND tabs = H(选择夹1);
  ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
  const ControlId pages[] = {文本分隔页, 文本合并页, 帮助反馈页};
  for (int page = 0; page < 3; ++page) {
    wchar_t caption[32] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = 32;
    SendMessageW(tabs, TCM_GETITEMW, page, LPARAM(&item));
    // Spec() is the main window's table, and pages[page].index is the tab page's row in it.
    EXPECT_EQ(std::wstring(caption), Wide(Spec().controls[pages[page].index].text));
  }
}

TEST_F(Win32Window, BothWindowsShowTheToolsIconInBothSizes) {
  for (WindowId window : {main_window::kWindow, update_window::kWindow}) {
    const HWND top = toolkit_->Window(window);
    // The window class's large and small icons are checked at the system's two icon sizes.
    EXPECT_TRUE(win32_test::IsToolIcon(reinterpret_cast<HICON>(GetClassLongPtrW(top, GCLP_HICON)),
                                       GetSystemMetrics(SM_CXICON)));
    EXPECT_TRUE(win32_test::IsToolIcon(reinterpret_cast<HICON>(GetClassLongPtrW(top, GCLP_HICONSM)),
                                       GetSystemMetrics(SM_CXSMICON)));
  }
}

TEST_F(Win32Window, OnlyTheSelectedPageShows) {
  // One control on each of the three pages; only the selected page's control may be visible.
  const ControlId on_pages[] = {编辑框_提取_输入, 编辑框_合并_输入1, 超文本浏览框1};
  for (int selected = 0; selected < 3; ++selected) {
    toolkit_->SelectPage(选择夹1, selected);
    for (int page = 0; page < 3; ++page) {
      EXPECT_EQ(IsWindowVisible(H(on_pages[page])) != 0, page == selected) << selected << " " << page;
    }
  }
}

TEST_F(Win32Window, LinksAreBlueUnderlinedWithAHandAndStatusLabelsGreen) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto colour_of = [&](ControlId label) {
    // The parent window answers WM_CTLCOLORSTATIC by setting the text colour on the DC it is
    // given, so a memory DC reveals the colour the label would be painted in.
    SendMessageW(toolkit_->Window(), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(H(label)));
    return GetTextColor(dc);
  };
  for (ControlId link : {透明标签10, 透明标签11}) {
    EXPECT_EQ(colour_of(link), RGB(0, 0, 255));
    EXPECT_TRUE(FontOf(H(link)).lfUnderline);
    // A TRUE answer means the window set the cursor itself, here to the hand.
    EXPECT_TRUE(SendMessageW(toolkit_->Window(), WM_SETCURSOR, WPARAM(H(link)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  }
  for (ControlId status : {透明标签2, 透明标签9}) EXPECT_EQ(colour_of(status), RGB(0, 128, 0));
  EXPECT_FALSE(FontOf(H(透明标签1)).lfUnderline);
  DeleteDC(dc);
}

// Texts from the service are shown as they are: "&" is no mnemonic.
TEST_F(Win32Window, LinkTextsAreShownAsTheyAre) {
  toolkit_->WriteControlText(透明标签10, platform::Utf8ToCp936("点击<b>这里</b> & 看看"));
  // The text is written to the toolkit first; SyncAll makes the label show it before its style and
  // text are read back.
  toolkit_->SyncAll();
  for (ControlId label : {透明标签10, 透明标签11, 超文本浏览框1}) {
    EXPECT_EQ(GetWindowLongW(H(label), GWL_STYLE) & SS_NOPREFIX, SS_NOPREFIX);
  }
  EXPECT_EQ(WindowText(H(透明标签10)), platform::Wide("点击<b>这里</b> & 看看"));
}

TEST_F(Win32Window, ClicksTickBoxesAndTheRadioPairIsOneGroup) {
  // BM_CLICK runs the button's own click handling, so the toolkit's ticked state must follow, here
  // looked up by tag 5.
  SendMessageW(H(选择框5), BM_CLICK, 0, 0);
  EXPECT_TRUE(toolkit_->IsTicked(toolkit_->FindControlByTag(kWindow, 5).control));
  EXPECT_EQ(SendMessageW(H(选择框5), BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(H(选择框5), BM_CLICK, 0, 0);
  EXPECT_FALSE(toolkit_->IsTicked(选择框5));
  toolkit_->SelectPage(选择夹1, 1);
  // The radio pair is on the second page; ticking one must untick the other in both the toolkit
  // and the window.
  SendMessageW(H(单选框1), BM_CLICK, 0, 0);
  EXPECT_TRUE(toolkit_->IsTicked(单选框1));
  EXPECT_FALSE(toolkit_->IsTicked(单选框2));
  EXPECT_EQ(SendMessageW(H(单选框1), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(H(单选框2), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendMessageW(H(单选框2), BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(H(单选框1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(toolkit_->IsTicked(单选框2));
}

// The extraction as the in-memory toolkit does it, for comparison.
text::Text ExtractedInMemory(const text::Text& input, std::initializer_list<int> columns) {
  // A reference run: the same columns are ticked by their tags in an InMemoryToolkit, and
  // ExtractColumns fills its output box.
  toolkit::InMemoryToolkit memory(app::ToolWindows());
  memory.WriteControlText(编辑框_提取_输入, input);
  for (int column : columns) memory.SetTicked(memory.FindControlByTag(kWindow, column).control, true);
  jobs::ExtractColumns(memory, main_window::kExtractionPage);
  return memory.ReadControlText(编辑框_提取_输出);
}

TEST_F(Win32Window, AJobTypedAndClickedShowsItsOutputAndDone) {
  HWND input = H(编辑框_提取_输入);
  SetFocus(input);
  // Bare "\r" is what Enter types; the box stores it as "\r\n", as the next check expects.
  const std::wstring typed = Wide(u8"13800138000----张三----北京\r13900139000----李四----上海\r1370----王五");
  Type(input, typed);
  EXPECT_EQ(WindowText(input), Wide(u8"13800138000----张三----北京\r\n13900139000----李四----上海\r\n1370----王五"));
  // Only box 3 is clicked; the comparison with columns {1, 3} needs box 1 to be ticked from the
  // start.
  SendMessageW(H(选择框3), BM_CLICK, 0, 0);
  SendMessageW(H(按钮4), BM_CLICK, 0, 0);
  // The job runs on a worker: first the done status, then the controls catching up, are awaited.
  ASSERT_TRUE(Pump([&] { return WindowText(H(透明标签2)) == Wide(u8"处理完成"); }));
  ASSERT_TRUE(Pump([&] { return toolkit_->ControlsCaughtUp(); }));
  EXPECT_EQ(WindowText(H(编辑框_提取_输出)),
            win32::ToWide(ExtractedInMemory(win32::FromWide(WindowText(input)), {1, 3})));
  // The third line has only two fields, so it yields "1370" alone with no separator.
  EXPECT_EQ(WindowText(H(编辑框_提取_输出)), Wide(u8"13800138000----北京\r\n13900139000----上海\r\n1370\r\n"));
  // Typing into the input again clears the status, as its text-changed event says.
  Type(input, L"x");
  EXPECT_TRUE(Pump([&] { return WindowText(H(透明标签2)).empty(); }));
}

TEST_F(Win32Window, KeysEditTheBoxAndTheClipboardCarriesCrLf) {
  HWND input = H(编辑框_提取_输入);
  SetFocus(input);
  Type(input, L"ab\rcd");
  PostMessageW(input, WM_KEYDOWN, VK_LEFT, 0);
  Type(input, L"\b");  // Backspace before the caret: "ab\r\nd"
  EXPECT_EQ(WindowText(input), L"ab\r\nd");
  Type(input, L"\x01\x03");  // Ctrl+A, Ctrl+C
  EXPECT_EQ(ClipboardText(), L"ab\r\nd");
  // The clipboard mixes LF and CRLF; the paste must leave CRLF throughout.
  PutOnClipboard(Wide(u8"甲\n乙\r\n丙"));
  Type(input, L"\x16");  // Ctrl+V over the selection
  EXPECT_EQ(WindowText(input), Wide(u8"甲\r\n乙\r\n丙"));
  // The toolkit reads the box back as code page 936 bytes.
  EXPECT_EQ(toolkit_->ReadControlText(编辑框_提取_输入), platform::Utf8ToCp936("甲\r\n乙\r\n丙"));

  toolkit_->WriteControlText(编辑框_提取_输出, "1----2\r\n3\r\n");
  SendMessageW(H(按钮2), BM_CLICK, 0, 0);  // 复制
  EXPECT_EQ(ClipboardText(), L"1----2\r\n3\r\n");
  ASSERT_TRUE(Pump([&] { return WindowText(H(透明标签2)) == Wide(u8"复制成功"); }));
}

// The bars are set only when what they show changes: they must still follow
// every change of the text, of the view and of the caret.
// The script every front end's box runs through the shared editor, here
// with this box, the Windows clipboard (CR LF line ends) and the message loop.
TEST_F(Win32Window, TheEditorScriptLeavesWhatEveryFrontEndsBoxLeaves) {
  win32::TextBox& input = *toolkit_->Box(编辑框_提取_输入);
  // The shared script's hooks: this box's editor, its text as the toolkit reads it, the Windows
  // clipboard both ways, and a wait that pumps until the editor takes edits and the controls have
  // caught up.
  toolkit::testing::BoxUnderTest box{
      input.Editor(), [&] { return toolkit_->ReadControlText(编辑框_提取_输入); },
      [&] { return win32::ClipboardText(input.Handle()); },
      [&](const std::u16string& text) { win32::SetClipboardText(input.Handle(), text); },
      [&] { ASSERT_TRUE(Pump([&] { return input.Editor().TakesEdits() && toolkit_->ControlsCaughtUp(); })); }};
  const std::vector<toolkit::testing::BoxState> seen = toolkit::testing::RunBoxEditorScript(box);
  const std::vector<toolkit::testing::BoxState> expected = toolkit::testing::ExpectedBoxStates();
  const std::vector<toolkit::testing::BoxStep> steps = toolkit::testing::BoxEditorScript();
  // Equal sizes make every index below valid in both lists; steps[i].what names the step whose
  // state differs.
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i] == expected[i]) << steps[i].what;
}

TEST_F(Win32Window, TheScrollBarsFollowTheTextTheViewAndTheCaret) {
  HWND input = H(编辑框_提取_输入);
  auto bar = [&](int which) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(input, which, &info);
    return info;
  };
  // The horizontal range of an empty box, which clearing the text must restore.
  const int empty_width = bar(SB_HORZ).nMax;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line----" + std::to_string(i) + "\r\n";
  toolkit_->WriteControlText(编辑框_提取_输入, text);
  ASSERT_TRUE(Pump([&] { return toolkit_->ControlsCaughtUp(); }));
  const SCROLLINFO shown = bar(SB_VERT);
  // 1000 lines each ending in CRLF make 1001 lines, and nMax is the zero-based index of the last
  // one.
  EXPECT_EQ(shown.nMax, 1000);  // 1001 lines, the last one empty
  ASSERT_GT(shown.nPage, 1u);
  SendMessageW(input, WM_VSCROLL, SB_BOTTOM, 0);
  // The bottom position is lines minus page: with 1001 lines and a 30-line page it is 971.
  EXPECT_EQ(bar(SB_VERT).nPos, int(1001 - shown.nPage));
  SendMessageW(input, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(bar(SB_VERT).nPos, 0);
  // The caret moved below the view scrolls it by one line at a time.
  SetFocus(input);
  for (UINT i = 0; i < shown.nPage + 2; ++i) PostMessageW(input, WM_KEYDOWN, VK_DOWN, 0);
  Pump();
  EXPECT_EQ(bar(SB_VERT).nPos, 3);
  // A longer text, and a line wider than the view.
  const int width_before = bar(SB_HORZ).nMax;
  // Twice the text makes 2000 full lines, plus a 400-character last line that must widen the
  // horizontal range beyond the page.
  toolkit_->WriteControlText(编辑框_提取_输入, text + text + std::string(400, 'x'));
  ASSERT_TRUE(Pump([&] { return toolkit_->ControlsCaughtUp(); }));
  EXPECT_EQ(bar(SB_VERT).nMax, 2000);
  EXPECT_GT(bar(SB_HORZ).nMax, width_before);
  EXPECT_GT(bar(SB_HORZ).nMax, int(bar(SB_HORZ).nPage));
  toolkit_->WriteControlText(编辑框_提取_输入, "");
  ASSERT_TRUE(Pump([&] { return toolkit_->ControlsCaughtUp(); }));
  EXPECT_EQ(bar(SB_VERT).nMax, 0);
  EXPECT_EQ(bar(SB_VERT).nPos, 0);
  EXPECT_EQ(bar(SB_HORZ).nMax, empty_width);
}

TEST_F(Win32Window, ALargePasteConvertsAwayFromTheLoopAndLandsWhole) {
  std::wstring lines;
  for (int i = 0; i < 200000; ++i) lines += Wide(u8"甲----乙\n");  // 1.4 million units
  PutOnClipboard(lines);
  HWND input = H(编辑框_提取_输入);
  SetFocus(input);
  // "ab" is typed, Ctrl+A selects it, and Ctrl+V replaces it with the pasted text.
  Type(input, L"ab\x01\x16");  // over the selection
  ASSERT_TRUE(Pump([&] { return toolkit_->ControlsCaughtUp(); }));
  std::string expected;
  for (int i = 0; i < 200000; ++i) expected += platform::Utf8ToCp936("甲----乙\r\n");
  EXPECT_EQ(toolkit_->ReadControlText(编辑框_提取_输入), expected);
  // 200000 lines each ending in CRLF leave an empty 200001st line, and the caret sits at the very
  // end.
  EXPECT_EQ(toolkit_->Box(编辑框_提取_输入)->LineCount(), 200001u);
  EXPECT_EQ(toolkit_->Box(编辑框_提取_输入)->Editor().Selection(), std::make_pair(expected.size(), expected.size()));
}

TEST_F(Win32Window, ADroppedFileFillsItsBoxUnlessTheBoxIsDisabled) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / L"qxtxt-拖放";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / L"记录.txt";
  // A UTF-8 file with a byte order mark and LF endings; the box must show it without the mark and
  // with CRLF.
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF" << reinterpret_cast<const char*>(u8"甲----乙\n丙----丁\n");
  HWND input = H(编辑框_提取_输入);
  PostMessageW(input, WM_DROPFILES, WPARAM(MakeDrop({file.wstring()})), 0);
  // The file loads away from the message loop, so the test pumps until the text appears.
  ASSERT_TRUE(Pump([&] { return WindowText(input) == Wide(u8"甲----乙\r\n丙----丁\r\n"); }));

  toolkit_->SelectPage(选择夹1, 1);
  toolkit_->SetControlEnabled(编辑框_合并_输入2, false);
  // A disabled box must ignore the drop. Waiting for the workers lets any load that was started
  // land before the check.
  PostMessageW(H(编辑框_合并_输入2), WM_DROPFILES, WPARAM(MakeDrop({file.wstring()})), 0);
  Pump();
  toolkit_->WaitForWorkers();
  EXPECT_EQ(toolkit_->ReadControlText(编辑框_合并_输入2), "");
  std::filesystem::remove_all(folder);
}

// What the user does after a drop comes after it, however long the file
// takes to load: a later drop wins, a clear stays, and a job started after
// the drop works on the dropped text.
TEST_F(Win32Window, DropsKeepTheUsersOrder) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / L"qxtxt-drop-order";
  std::filesystem::create_directories(folder);
  const std::filesystem::path large = folder / L"large.txt", small = folder / L"small.txt";
  std::string expected;
  {
    std::ofstream records(large, std::ios::binary);
    for (int i = 0; i < 500000; ++i) {
      // From each record "k<i>----值<i>", extracting with the default columns leaves "k<i>\r\n",
      // which is what `expected` collects.
      records << "k" << i << reinterpret_cast<const char*>(u8"----值") << i << "\n";
      expected += "k" + std::to_string(i) + "\r\n";
    }
    std::ofstream(small, std::ios::binary) << reinterpret_cast<const char*>(u8"小----1\n");
  }
  HWND input = H(编辑框_提取_输入);

  // Both drops are posted at once; the large file takes longer to load, yet the small one, dropped
  // later, must be what remains.
  PostMessageW(input, WM_DROPFILES, WPARAM(MakeDrop({large.wstring()})), 0);
  PostMessageW(input, WM_DROPFILES, WPARAM(MakeDrop({small.wstring()})), 0);
  Pump();
  toolkit_->WaitForWorkers();
  EXPECT_TRUE(toolkit_->ReadControlText(编辑框_提取_输入) == platform::Utf8ToCp936("小----1\r\n")) << "the later drop";

  PostMessageW(input, WM_DROPFILES, WPARAM(MakeDrop({large.wstring()})), 0);
  Pump();
  // The clear comes while the large file may still be loading; the late load must not overwrite
  // it.
  SendMessageW(H(按钮3), BM_CLICK, 0, 0);  // 清空
  toolkit_->WaitForWorkers();
  EXPECT_TRUE(toolkit_->ReadControlText(编辑框_提取_输入).empty()) << "the clear after the drop";

  PostMessageW(input, WM_DROPFILES, WPARAM(MakeDrop({large.wstring()})), 0);
  Pump();
  SendMessageW(H(按钮4), BM_CLICK, 0, 0);  // 处理
  ASSERT_TRUE(Pump([&] { return WindowText(H(透明标签2)) == Wide(u8"处理完成"); }));
  toolkit_->WaitForWorkers();
  // Sizes are compared first for a readable failure; EXPECT_TRUE keeps the 500000-line texts out
  // of the message.
  EXPECT_EQ(toolkit_->ReadControlText(编辑框_提取_输出).size(), expected.size());
  EXPECT_TRUE(toolkit_->ReadControlText(编辑框_提取_输出) == expected);
  std::filesystem::remove_all(folder);
}

// Each page shown and painted, every caption must fit its control, the
// status labels with the longest texts they take, and so in the update
// window.
TEST_F(Win32Window, EveryCaptionFitsItsControl) {
  // The status labels get the longest texts they take before anything is measured.
  toolkit_->WriteControlText(透明标签2, platform::Utf8ToCp936("处理完成"));
  toolkit_->WriteControlText(透明标签9, platform::Utf8ToCp936("复制成功"));
  for (int page : {0, 1, 2}) {
    toolkit_->SelectPage(选择夹1, page);
    ASSERT_TRUE(Pump([&] { return toolkit_->ControlsCaughtUp(); }));
    // Paints the page before measuring, so the controls are laid out as a person sees them.
    UpdateWindow(toolkit_->Window());
    EXPECT_EQ(CutCaptions(*toolkit_, kWindow), std::vector<std::string>()) << "page " << page + 1;
  }
  HWND update = toolkit_->Window(update_window::kWindow);
  // The update window is shown only for the measurement, since CutCaptions skips hidden controls,
  // and is hidden again afterwards.
  ShowWindow(update, SW_SHOW);
  UpdateWindow(update);
  EXPECT_EQ(CutCaptions(*toolkit_, update_window::kWindow), std::vector<std::string>());
  ShowWindow(update, SW_HIDE);
}

// Run with Wine's HTML engine switched off (mshtml), as the Windows tests
// run: the web view cannot be made, and its place links to the page.
TEST_F(Win32Window, WithoutTheHtmlEngineTheFeedbackPageLinksToItsAddressAndAClickOpensIt) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qxtxt-feedback";
  std::filesystem::create_directories(folder);
  {
    // The recorder takes the http command only within this scope; it is destroyed before the
    // folder is removed, so its copy can be deleted first.
    win32_test::BrowserRecorder browser(folder);
    toolkit_->SetBrowserAddress(超文本浏览框1, "http://127.0.0.1:1/feedback");
    toolkit_->SelectPage(选择夹1, 2);
    HWND page = H(超文本浏览框1);
    EXPECT_EQ(ClassOf(page), L"Static");
    EXPECT_NE(WindowText(page).find(L"http://127.0.0.1:1/feedback"), std::wstring::npos);
    EXPECT_EQ(SendMessageW(toolkit_->Window(), WM_SETCURSOR, WPARAM(page), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    // A press and release inside the link's rectangle form the click that opens the address.
    SendMessageW(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(page, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_TRUE(browser.WaitForOpened(20));
    EXPECT_EQ(browser.Opened(), "http://127.0.0.1:1/feedback\n");
  }
  std::filesystem::remove_all(folder);
}

// Run with Wine's HTML engine switched on (CTest: Win32WindowWithHtmlEngine).
// Wine has no Gecko here, so the control draws nothing; it is made, placed
// and loads the page, which the server sees asked for.
using Win32WindowWithHtmlEngine = Win32Window;

TEST_F(Win32WindowWithHtmlEngine, TheFeedbackPageHostsTheWebBrowserControlWhichLoadsTheAddress) {
  http_test::TestServer server([](const http_test::RecordedRequest&) {
    return http_test::Reply{http_test::Response(200, "OK", {{"Content-Type", "text/html; charset=utf-8"}},
                                                "<html><body>feedback</body></html>")};
  });
  HWND page = H(超文本浏览框1);
  EXPECT_EQ(ClassOf(page), L"QxtxtWebBrowser");
  const RECT place = PlaceOf(page);
  const ControlSpec& row = Spec().controls[超文本浏览框1.index];
  EXPECT_EQ(place.right - place.left, row.place.width);
  EXPECT_EQ(place.bottom - place.top, row.place.height);
  // The control exists from the start but stays hidden until its page is selected.
  EXPECT_FALSE(IsWindowVisible(page)) << "on the third page, not the first";
  toolkit_->SelectPage(选择夹1, 2);
  EXPECT_TRUE(IsWindowVisible(page));
  // The control's own windows lie in place, within the page's.
  HWND control = GetWindow(page, GW_CHILD);
  ASSERT_NE(control, nullptr) << "the control has no window of its own";
  // Only the chain of first children is walked, each required to lie within the page's rectangle.
  for (HWND inner = control; inner; inner = GetWindow(inner, GW_CHILD)) {
    const RECT at = PlaceOf(inner);
    EXPECT_TRUE(at.left >= place.left && at.top >= place.top && at.right <= place.right && at.bottom <= place.bottom)
        << ClassOf(inner).size() << " at " << at.left << "," << at.top << "-" << at.right << "," << at.bottom;
  }

  toolkit_->SetBrowserAddress(超文本浏览框1, server.Url("/feedback?from=qxtxt"));
  // The page is fetched through Wine's engine; pumping keeps this thread's windows working while
  // the server waits for the request.
  ASSERT_TRUE(Pump([&] { return !server.Requests().empty(); })) << "the server saw no request within 20 s";
  EXPECT_EQ(server.Requests().front().Method(), "GET");
  EXPECT_EQ(server.Requests().front().Target(), "/feedback?from=qxtxt");
}

TEST_F(Win32Window, AWorkersChangesAreReadAtOnceAndShownSoon) {
  const text::Text busy = platform::Utf8ToCp936("处理中");
  // The worker changes controls from another thread: its reads return the new values at once,
  // while the windows catch up only when this thread pumps.
  std::thread worker([&] {
    toolkit_->WriteControlText(透明标签2, busy);
    EXPECT_EQ(toolkit_->ReadControlText(透明标签2), busy);
    toolkit_->AppendEditText(编辑框_提取_输出, "a\r\n");
    toolkit_->AppendEditText(编辑框_提取_输出, "b");
    EXPECT_EQ(toolkit_->ReadControlText(编辑框_提取_输出), "a\r\nb");
    toolkit_->SetControlEnabled(按钮4, false);
  });
  // Joined before pumping, so every change is already waiting when the pump starts.
  worker.join();
  ASSERT_TRUE(Pump([&] { return WindowText(H(透明标签2)) == win32::ToWide(busy) && toolkit_->ControlsCaughtUp(); }));
  EXPECT_EQ(WindowText(H(编辑框_提取_输出)), L"a\r\nb");
  EXPECT_FALSE(IsWindowEnabled(H(按钮4)));
}

TEST_F(Win32Window, AMessageBoxFromAWorkerIsModalAndAnswered) {
  int answer = 0;
  std::thread worker([&] {
    // ShowMessageBox blocks the worker until answered; `answer` stays 0 until then.
    answer = toolkit_->ShowMessageBox(platform::Utf8ToCp936("发现新版本，马上更新！"), platform::Utf8ToCp936("信息："));
  });
  // A person presses OK once the box shows; the window beneath takes no input meanwhile.
  std::thread person([] {
    for (int i = 0; i < 400; ++i) {
      // #32770 is the dialog class of message boxes. Polling 400 times at 50 ms gives up after 20
      // s.
      if (HWND box = FindWindowW(L"#32770", Wide(u8"信息：").c_str())) {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(50);
    }
  });
  ASSERT_TRUE(Pump([&] { return answer != 0; }));
  worker.join();
  person.join();
  EXPECT_EQ(answer, IDOK);
}

}  // namespace

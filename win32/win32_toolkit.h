// The Win32 toolkit: the program's windows as real Windows controls over the
// control models of the in-memory toolkit. The first window of the list is
// the main window; the others are made hidden and shown as modal windows.
//
// Each window is built from its control table: a top-level window at its
// place (outer size) with its title; every control a child of it at the sum
// of its parents' places (a tab page's place counts from the tab control's
// corner, headers included), shown while its page is the selected one. Tab
// control, group boxes, labels (link labels blue, underlined, with a hand
// cursor; status labels green), buttons, check boxes, radio buttons (one
// group per group box, as the model keeps them), single-line edit controls,
// multi-line boxes (TextBox), the status bar and progress bars. Captions use
// the face "Microsoft YaHei" at 9 points (the stock GUI font has no Chinese),
// multi-line boxes the monospaced "NSimSun".
// The web view is the system's web browser control (WebBrowser), or, where
// that cannot be made, a labelled link to its page, which a click opens in
// the browser.
//
// The model stays the source of truth. Workers change it directly and a read
// from any thread sees the change at once; the controls follow on the
// user-interface thread at screen rate (a timer message), so a job does not
// wait for them and the window stays responsive. User input flows back at
// once: check boxes, radio buttons and both kinds of edit box.
//
// Threads: construct, run windows and destroy on the user-interface thread
// (the one that constructs it). The toolkit operations may be called from any
// thread; those that need the screen (clipboard, shell, message box, file
// drops) run on the user-interface thread and wait for it (SendMessage);
// progress bars follow without waiting (PostMessage).
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/in_memory_toolkit.h"
#include "win32/text_box.h"

namespace win32 {

class Win32Toolkit : public toolkit::InMemoryToolkit, private toolkit::ModelView {
 public:
  explicit Win32Toolkit(toolkit::WindowList windows);
  ~Win32Toolkit() override;
  Win32Toolkit(const Win32Toolkit&) = delete;
  Win32Toolkit& operator=(const Win32Toolkit&) = delete;

  // A window's top-level window; without an argument the main window's.
  HWND Window(toolkit::WindowId window = toolkit::WindowId{0}) const;
  // A control's window; nullptr for tab pages and drop objects, which have none.
  HWND Handle(toolkit::ControlId control) const;
  // A multi-line box, or nullptr for any other control.
  TextBox* Box(toolkit::ControlId control) const;
  // Shows the main window.
  void Show() { ShowWindow(Window(), SW_SHOW); }
  // Copies every pending model change into the controls now, however long
  // that takes (tests, screenshots).
  void SyncAll();
  // Whether every control shows its model's current state.
  bool ControlsCaughtUp() const;
  // Shows the page of the tab control with index `page` (0 is the first).
  void SelectPage(toolkit::ControlId tab_control, int page);

  void SetClipboardText(std::string_view text) override;
  int ShowMessageBox(std::string_view text, std::string_view caption) override;
  bool RegisterFileDrop(toolkit::ControlId drop_object, toolkit::ControlId edit_box) override;
  void SetProgressRange(toolkit::ControlId bar, int minimum, int maximum) override;
  void SetProgressPosition(toolkit::ControlId bar, int position) override;
  void RunMainWindow(toolkit::WindowId window) override;
  void RunModalWindow(toolkit::WindowId window, toolkit::WindowId owner) override;
  void CloseWindow(toolkit::WindowId window) override;

 protected:
  void OpenWebAddress(std::string_view address) override;
  void ShowWebPage(toolkit::ControlId web_view, std::string_view address) override;

 private:
  struct Control;
  struct Fonts;
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK DispatcherProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT HandleWindowMessage(HWND top, toolkit::WindowId window, UINT message, WPARAM w, LPARAM l);

  void ControlChanged(toolkit::ControlId control) override;

  void BuildWindow(toolkit::WindowId window);
  HWND MakeControl(toolkit::ControlId control, HWND top, RECT place);
  void HandleCommand(toolkit::ControlId control, int notification);
  void ShowSelectedPage(toolkit::WindowId window, HWND tab_control);
  LRESULT ColourLabel(HWND label, HDC dc);
  bool SetCursorOver(HWND child);
  void Sync(bool without_budget);
  void Apply(toolkit::ControlId control);
  // Dispatches messages until WM_QUIT, or until *closed when given.
  void RunMessageLoop(const char* closed);
  void RunOnUiThread(const std::function<void()>& work);
  Control* Find(HWND child);
  Control& Of(toolkit::ControlId control) const;

  DWORD ui_thread_;
  HWND dispatcher_ = nullptr;
  std::unique_ptr<Fonts> fonts_;
  std::vector<std::vector<std::unique_ptr<Control>>> controls_;  // [window][row]
  std::vector<char> closed_;                                    // [window]: its modal run ends
  bool applying_ = false;  // a program write is being copied into a control
  std::atomic<bool> sync_scheduled_{false};
};

}  // namespace win32

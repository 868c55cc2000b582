// The window-toolkit operations that the jobs and commands rely on.
//
// Jobs, commands and the start-up talk to windows only through this
// interface, so they run the same against the in-memory toolkit (tests,
// headless runs) and the front ends. A toolkit is built from the program's
// list of windows (control_spec.h); controls are addressed by ControlId.
//
// Events: the one event handler receives every event of every window: a
// control's own event (clicked, text changed, ...) and, on a window's own
// row, kCreated once the window exists and kDestroyed when it is about to
// go.
//
// Threads: every operation may be called from the user-interface thread or
// from any worker thread. A call takes effect before it returns, so a later
// read on the same thread sees the new state. Texts are code page 936.
//
// Failure: operations report nothing. Reading a control that holds no text
// gives the empty text; operations on a control of the wrong kind do nothing
// (or give false / the empty text).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "text/text.h"
#include "toolkit/control_spec.h"
#include "toolkit/shared_text.h"
#include "toolkit/web_address.h"

namespace toolkit {

// A caller's copy of one control's text, kept between reads of that control
// (a job reads a separator for every line): see ReadControlTextAgain.
struct ControlTextCopy {
  text::Text text;
  ControlId control{};
  uint64_t version = 0;  // the toolkit's mark of the state `text` copies; 0: none
};

class Toolkit {
 public:
  // (control, event, argument): the argument is the dropped path(s) of a
  // got-file event and empty otherwise.
  using EventHandler = std::function<void(ControlId, ControlEvent, std::string_view)>;

  virtual ~Toolkit() = default;

  // Set once, before any window opens. Handlers run on the thread that
  // raises the event (the user-interface thread for user actions).
  virtual void SetEventHandler(EventHandler handler) = 0;
  // Shows `window` as the program's main window, raises its created event
  // and runs the event loop until the window is closed; its destroyed event
  // comes before this returns. User-interface thread only.
  virtual void RunMainWindow(WindowId window) = 0;
  // Opens `window` as a modal dialog owned by `owner`, raises its created
  // event, and returns when it has been closed (after its destroyed event).
  // User-interface thread only.
  virtual void RunModalWindow(WindowId window, WindowId owner) = 0;

  // The content of an edit box, or the caption of a label or window; always a
  // fresh copy. Multi-line boxes give their lines joined by CR LF.
  virtual text::Text ReadControlText(ControlId control) = 0;
  // ReadControlText for a caller that reads the same control again and
  // again: brings `copy` up to date with the control's text and gives it.
  // When the control has not changed since the last call with `copy`, that
  // costs neither a copy nor a lock. The text stays valid until the next call
  // with `copy`; `copy` belongs to the calling thread.
  virtual const text::Text& ReadControlTextAgain(ControlId control, ControlTextCopy& copy) = 0;
  // ReadControlText for a caller that only reads the text through: the same
  // text, shared with the control rather than copied where the toolkit can
  // (a job's input box of hundreds of megabytes).
  virtual SharedText ReadControlTextShared(ControlId control) = 0;
  // Replaces the whole content or caption.
  virtual void WriteControlText(ControlId control, std::string_view text) = 0;
  // A disabled edit box can still be changed by the program.
  virtual void SetControlEnabled(ControlId control, bool enabled) = 0;
  // The ticked state of a check box, the selected state of a radio button.
  virtual bool IsTicked(ControlId control) = 0;
  virtual void SetTicked(ControlId control, bool ticked) = 0;
  // IsTicked of up to 32 controls of one window at once, bit n for
  // controls[n]: a job reads a row of check boxes for every line.
  virtual uint32_t ReadTicks(std::span<const ControlId> controls) = 0;
  // Appends at the end of an edit box, where the user sees the output grow.
  virtual void AppendEditText(ControlId control, std::string_view text) = 0;
  // The first control of the window whose tag, read as a decimal integer,
  // equals `tag`; found is false when none does.
  virtual TaggedControl FindControlByTag(WindowId window, int tag) = 0;
  // Replaces the clipboard content by the text; the result is not reported.
  virtual void SetClipboardText(std::string_view text) = 0;
  // Hands a web address to the system's browser. Only a web address
  // (IsWebAddress) leaves the tool; anything else is ignored without a
  // word, as a browser that fails to start would be.
  void OpenUrl(std::string_view text) {
    if (IsWebAddress(text)) OpenWebAddress(text);
  }
  // A modal message box owned by the first window of the program's list
  // (its main window); gives the button pressed.
  virtual int ShowMessageBox(std::string_view text, std::string_view caption) = 0;
  // Runs the routine on a new detached thread; nobody waits for it.
  virtual void StartWorkerThread(std::function<void()> routine) = 0;
  // Makes `edit_box` accept dropped files and report each drop as the
  // got-file event of `drop_object`. Returns whether it worked.
  virtual bool RegisterFileDrop(ControlId drop_object, ControlId edit_box) = 0;
  // Navigates a web view to a web address (IsWebAddress); anything else
  // leaves it with no address, showing nothing.
  void SetBrowserAddress(ControlId web_view, std::string_view address) {
    ShowWebPage(web_view, IsWebAddress(address) ? address : std::string_view());
  }
  // A progress bar's range and position; the position is kept inside the
  // range when shown.
  virtual void SetProgressRange(ControlId bar, int minimum, int maximum) = 0;
  virtual void SetProgressPosition(ControlId bar, int position) = 0;

 protected:
  // The front ends' halves of OpenUrl and SetBrowserAddress, given only web
  // addresses (and "" for a web view's none).
  virtual void OpenWebAddress(std::string_view address) = 0;
  virtual void ShowWebPage(ControlId web_view, std::string_view address) = 0;
};

}  // namespace toolkit

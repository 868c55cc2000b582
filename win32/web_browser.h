// The web view of a window: the system's web browser control (the
// WebBrowser ActiveX control) hosted in place in a child window of our own.
// The container parts the control asks its host for (the client site, the
// in-place site and the frame) are written here over COM, without a
// framework.
//
// WebBrowser::Create makes the control in a new child window of `parent` at
// `place`. It gives nothing where the control cannot be made, or the library
// of the HTML engine it shows pages with cannot be loaded (Wine with mshtml
// switched off): the caller then shows something else in its place. Navigate starts loading an
// address and returns at once; what happens then (the page shown, or the
// control's own page for an address that cannot be loaded) is the control's.
//
// Threads: the user-interface thread only, with COM initialised there as a
// single-threaded apartment. Destroy it before its parent window.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace win32 {

class WebBrowser {
 public:
  static std::unique_ptr<WebBrowser> Create(HWND parent, RECT place);
  ~WebBrowser();
  WebBrowser(const WebBrowser&) = delete;
  WebBrowser& operator=(const WebBrowser&) = delete;

  // The child window that holds the control: shown and hidden with its page.
  HWND Handle() const { return container_; }
  // Whether the control took the address.
  bool Navigate(const std::wstring& address);
  // The address of the page the control is showing or loading; "" before
  // the first.
  std::wstring Location() const;

 private:
  class Site;
  struct Control;
  WebBrowser(HWND container, Site* site, std::unique_ptr<Control> control);

  HWND container_;
  Site* site_;  // a reference of ours; the control holds its own
  std::unique_ptr<Control> control_;
};

}  // namespace win32

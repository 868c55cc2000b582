/*
 * Drives the X display through shell commands and Xlib. WaitForWindow polls xdotool every 100 ms
 * for the process's visible windows and compares each one's name with the title. PressKey focuses
 * a window and sends a key through xdotool. CloseWindow sends the WM_DELETE_WINDOW request that a
 * window manager sends for a close button, and Screenshot captures the root window with
 * ImageMagick's import. The commands must be on the PATH; a failed command yields empty output
 * rather than an error.
 */
#include "tests/update/x_session.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace update_test {

namespace {

// Collects the command's standard output only; if popen fails, the pipe is null and the result is
// empty.
std::string Run(const std::string& command) {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  return output;
}

// xdotool getwindowname ends its output with a line break, which would spoil the title comparison.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

unsigned long WaitForWindow(pid_t pid, const std::string& title, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // Window ids come back as decimal numbers, one per line; reading stops at the first thing that
    // is not a number.
    std::istringstream ids(Run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    for (unsigned long id; ids >> id;) {
      if (Trimmed(Run("xdotool getwindowname " + std::to_string(id) + " 2>/dev/null")) == title) return id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // 0 is X's None, never a real window id.
  return 0;
}

void PressKey(unsigned long window, const std::string& key) {
  // --sync waits until focus has moved, so the key cannot land in the window that had focus
  // before.
  Run("xdotool windowfocus --sync " + std::to_string(window) + " key --clearmodifiers " + key);
}

void CloseWindow(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  // Without a display the close request is silently dropped.
  if (display == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // WM_PROTOCOLS as the message type with WM_DELETE_WINDOW in the first data word is the close
  // request; a window that does not take part in that protocol ignores it.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
}

void Screenshot(const std::string& png_path) { Run("import -window root '" + png_path + "'"); }

}  // namespace update_test

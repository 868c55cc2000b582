// A person at the X display the test runs on (xvfb-run): finds a program's
// windows by their titles, presses keys in them and closes them.
#pragma once

#include <sys/types.h>

#include <string>

namespace update_test {

// The id of a visible window of process `pid` titled `title` (UTF-8), or 0
// when none appears within `seconds`.
unsigned long WaitForWindow(pid_t pid, const std::string& title, int seconds);

void PressKey(unsigned long window, const std::string& key);

// Asks the window to close, as its close button does.
void CloseWindow(unsigned long window);

// A picture of the whole display, for the docs.
void Screenshot(const std::string& png_path);

}  // namespace update_test

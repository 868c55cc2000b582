// Runs the whole window program in a child process, as a user would start
// it, and tells the parent how that went.
#pragma once

#include <functional>
#include <optional>

namespace gui_test {

struct ChildRun {
  bool started = false;          // the window was created and its created event done
  double seconds_to_start = 0;   // from process start to that moment
  bool promotion_empty = false;  // both links without text, the help page without address
  bool tool_icon = false;        // the window's icon is the tool's, in 16, 32 and 256 pixels among others
  std::optional<int> exit_code;  // empty when the child was killed or crashed
};

// Forks; the child runs `prepare` (may be empty), then the tool offscreen,
// reports when the window has started and closes it. The parent waits at
// most `limit_seconds` and kills the child after that.
ChildRun RunToolInChild(const std::function<void()>& prepare, int limit_seconds = 60);

}  // namespace gui_test

/*
 * Runs the tool in a forked child and reports back over a pipe. The child calls the optional
 * prepare step, then starts the tool on Qt's offscreen platform. Once the window exists, the child
 * writes three values in a fixed order: seconds since the child began, whether the promotion links
 * and help page are empty, and whether the icon has the three sizes. It then closes the window.
 * The parent polls the child until it exits or the deadline passes, kills it on timeout, and reads
 * the three values in that same order.
 */
#include "tests/gui/tool_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/main_window_controls.h"
#include "gui/tool_main.h"

namespace gui_test {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void RunChild(const std::function<void()>& prepare, int report) {
  // The clock starts before prepare, so the reported time includes setting up the child's network
  // as well as the tool's start-up.
  const Clock::time_point begin = Clock::now();
  if (prepare) prepare();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char name[] = "qxtxt";
  char* argv[] = {name, nullptr};
  // Everything in this callback is measured at the moment it runs, before the window is closed, so
  // the texts and icon are those the tool set during start-up.
  gui::RunTool(1, argv, [report, begin](gui::QtToolkit& tk) {
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const bool promotion_empty = tk.ReadControlText(main_window::透明标签10).empty() &&
                                 tk.ReadControlText(main_window::透明标签11).empty() &&
                                 tk.BrowserAddress(main_window::超文本浏览框1).empty();
    const QList<QSize> icon_sizes = tk.Window()->windowIcon().availableSizes();
    const bool tool_icon = icon_sizes.contains(QSize(16, 16)) && icon_sizes.contains(QSize(32, 32)) &&
                           icon_sizes.contains(QSize(256, 256));
    (void)!write(report, &seconds, sizeof seconds);
    (void)!write(report, &promotion_empty, sizeof promotion_empty);
    (void)!write(report, &tool_icon, sizeof tool_icon);
    // Deferred to the event loop with a zero timer, so the close happens after this callback has
    // returned to RunTool.
    QTimer::singleShot(0, [&tk] { tk.Window()->close(); });
  });
}

}  // namespace

ChildRun RunToolInChild(const std::function<void()>& prepare, int limit_seconds) {
  int pipe_ends[2];
  // Without a pipe nothing can be reported, and the default ChildRun says not started, with no
  // exit code.
  if (pipe(pipe_ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    RunChild(prepare, pipe_ends[1]);
  }
  // The parent drops its write end so that, once the child is gone, reads below see end of file
  // instead of blocking on a child that wrote too little.
  close(pipe_ends[1]);
  ChildRun run;
  int status = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limit_seconds);
  // A return of 0 from WNOHANG means still running; the parent checks again every 20 ms.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      // After SIGKILL the blocking waitpid reaps the child; its status is then a signal, so
      // exit_code stays empty.
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The reads run only after the child has ended, on whatever it left in the pipe. Each read must
  // return its full size, and a short first read skips the rest, so started is true only if all
  // three values arrived.
  run.started = read(pipe_ends[0], &run.seconds_to_start, sizeof run.seconds_to_start) ==
                    static_cast<ssize_t>(sizeof run.seconds_to_start) &&
                read(pipe_ends[0], &run.promotion_empty, sizeof run.promotion_empty) ==
                    static_cast<ssize_t>(sizeof run.promotion_empty) &&
                read(pipe_ends[0], &run.tool_icon, sizeof run.tool_icon) == static_cast<ssize_t>(sizeof run.tool_icon);
  close(pipe_ends[0]);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

}  // namespace gui_test

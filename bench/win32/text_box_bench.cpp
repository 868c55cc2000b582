// The Win32 multi-line box with large texts, in the real main window under
// Wine (scripts/wine-run-window) or Windows.
//
//   text_box_bench [LINES...]   (default 100000 1000000; 175 MB per million)
//
// For each size, on the extraction page, with the message loop running and
// a 1 ms timer measuring its longest stall:
//   set   the records written into the input box by a worker (a program
//         write, as a job's), until the box knows the whole text and has
//         painted;
//   key   a character typed at the start of that text, until painted;
//   job   the extraction of columns 1, 5 and 7, until "处理完成" and the
//         output box knows its whole output;
//   memory the process's peak working set against the two texts' sizes.
// With 100,000 lines or fewer, a stock multi-line EDIT control given the
// same text with SetWindowTextW is the peer.
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/tool.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "bench/support/bench_support.h"
#include "platform/wide_text_win.h"
#include "win32/wide_text.h"
#include "win32/win32_toolkit.h"

namespace {

using namespace main_window;
using Clock = std::chrono::steady_clock;

struct Timed {
  double ms = 0, longest_stall_ms = 0;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs `action`, then the message loop until `done` holds; the longest gap
// between two ticks of a 1 ms timer is the longest stall.
Clock::time_point last_tick;
double longest = 0;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  const Clock::time_point now = Clock::now();
  longest = std::max(longest, Ms(now - last_tick));
  last_tick = now;
}

Timed RunUntil(const std::function<void()>& action, const std::function<bool()>& done) {
  longest = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, Tick);
  const Clock::time_point start = Clock::now();
  last_tick = start;
  action();
  MSG message;
  while (!done()) {
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
  }
  Timed timed{Ms(Clock::now() - start), 0};
  KillTimer(nullptr, timer);
  timed.longest_stall_ms = std::max(longest, Ms(Clock::now() - last_tick));
  return timed;
}

std::wstring StatusText(HWND label) {
  wchar_t text[32] = {};
  GetWindowTextW(label, text, 32);
  return text;
}

size_t PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}

void Report(const char* what, size_t lines, const Timed& timed) {
  std::printf("%-5s %8zu lines  %9.1f ms  longest stall %7.1f ms\n", what, lines, timed.ms, timed.longest_stall_ms);
}

void MeasureBox(size_t lines) {
  win32::Win32Toolkit toolkit(app::ToolWindows());
  toolkit.SetEventHandler([&toolkit](toolkit::ControlId control, toolkit::ControlEvent event, std::string_view argument) {
    app::HandleEvent(toolkit, control, event, argument);
  });
  toolkit.Show();
  const std::string records = bench::MakeRecords(lines, 8, 42);
  win32::TextBox& input = *toolkit.Box(编辑框_提取_输入);
  auto painted = [&](win32::TextBox& box) {
    if (!box.Editor().CaughtUp() || !toolkit.ControlsCaughtUp()) return false;
    UpdateWindow(box.Handle());
    return true;
  };
  // The window's first paint (about 50 ms under Wine) is not the box's work.
  RedrawWindow(GetAncestor(input.Handle(), GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  RunUntil([] {}, [] { return true; });
  // Written by a worker, as a job writes: what the message loop meets is the box's own work.
  std::thread writer;
  std::atomic<bool> written{false};
  Report("set", lines, RunUntil([&] {
    writer = std::thread([&] {
      toolkit.WriteControlText(编辑框_提取_输入, records);
      written = true;
    });
  }, [&] { return written && painted(input); }));
  writer.join();
  SetFocus(input.Handle());
  Report("key", lines, RunUntil([&] {
    SendMessageW(input.Handle(), WM_KEYDOWN, VK_HOME, 0);
    SendMessageW(input.Handle(), WM_CHAR, L'x', 0);
  }, [&] { return painted(input); }));
  for (int column : {5, 7}) toolkit.SetTicked(toolkit.FindControlByTag(kWindow, column).control, true);
  HWND status = toolkit.Handle(透明标签2);
  const std::wstring done = platform::Wide("处理完成");
  Report("job", lines, RunUntil([&] { SendMessageW(toolkit.Handle(按钮4), BM_CLICK, 0, 0); },
                                [&] { return StatusText(status) == done && painted(*toolkit.Box(编辑框_提取_输出)); }));
  const size_t held = toolkit.ReadControlText(编辑框_提取_输入).size() + toolkit.ReadControlText(编辑框_提取_输出).size();
  std::printf("mem   %8zu lines  peak %7.1f MB for %7.1f MB of texts\n", lines, PeakWorkingSet() / 1e6, held / 1e6);
  toolkit.WaitForWorkers();
}

void MeasurePeer(size_t lines) {
  const std::wstring text = win32::ToWide(bench::MakeRecords(lines, 8, 42));
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                                  WS_VSCROLL | WS_HSCROLL,
                              50, 50, 762, 160, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  bool set = false;
  Report("EDIT", lines, RunUntil([&] {
    SetWindowTextW(edit, text.c_str());
    UpdateWindow(edit);
    set = true;
  }, [&] { return set; }));
  DestroyWindow(edit);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::stoull(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};
  for (size_t lines : sizes) {
    MeasureBox(lines);
    if (lines <= 100000) MeasurePeer(lines);
    std::fflush(stdout);
  }
}

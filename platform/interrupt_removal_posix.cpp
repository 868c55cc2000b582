#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>

#include "platform/interrupt_removal_system.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the files, then takes the signal again the default way, which
// ends the process with it (a shell sees the signal, not an exit status).
void OnSignal(int signal) {
  RemoveShownFiles();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal, &default_action, nullptr);
  raise(signal);
}

}  // namespace

// A signal the process was told to ignore (a program started with nohup,
// or in the background of a shell without job control) stays ignored.
void InstallInterruptHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int signal : kSignals) {
      struct sigaction old_action {};
      sigaction(signal, nullptr, &old_action);
      if (old_action.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = OnSignal;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
  });
}

void RemoveFileAtInterrupt(const char* path) { unlink(path); }

// A signal sent to the process goes to a thread that does not block it, or
// waits until one does not; one raised on this thread waits for the step's end.
void WithInterruptsHeld(const std::function<void()>& step) {
  sigset_t held, before;
  sigemptyset(&held);
  for (int signal : kSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  step();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace platform

#include "platform/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// The windows mapped now, for the bus error handler, which may only look at
// them without a lock: each is a slot taken by one Window, whose bounds
// the handler reads while its start is not 0 (the end is set first). More
// windows at once than slots is an error of Map (ENOMEM), which the readers
// take as a file they cannot map.
struct GuardedWindow {
  std::atomic<bool> taken{false};
  std::atomic<uintptr_t> begin{0}, end{0};
  std::atomic<std::atomic<bool>*> faulted{nullptr};  // its file's mark of a page replaced
};
constexpr size_t kGuardedWindows = 256;
GuardedWindow guarded_windows[kGuardedWindows];
struct sigaction previous_bus_action;

uintptr_t PageBytes() {
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  return page;
}

// The window that holds `address`, if one does.
GuardedWindow* GuardedWindowOf(uintptr_t address) {
  for (GuardedWindow& window : guarded_windows) {
    const uintptr_t begin = window.begin.load(std::memory_order_acquire);
    if (begin != 0 && address >= begin && address < window.end.load(std::memory_order_acquire)) return &window;
  }
  return nullptr;
}

// A page of a window past the file's end: a page of zeros takes its place,
// and the read that faulted runs again. Any other bus error goes where it
// went before (by default, the end of the program). mmap is a plain system
// call here, safe in a handler.
void OnBusError(int signal, siginfo_t* info, void* context) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (GuardedWindow* window = GuardedWindowOf(address)) {
    void* page = reinterpret_cast<void*>(address / PageBytes() * PageBytes());
    if (mmap(page, PageBytes(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      window->faulted.load(std::memory_order_acquire)->store(true, std::memory_order_release);
      return;
    }
  }
  if (previous_bus_action.sa_flags & SA_SIGINFO) {
    previous_bus_action.sa_sigaction(signal, info, context);
  } else if (previous_bus_action.sa_handler != SIG_IGN && previous_bus_action.sa_handler != SIG_DFL) {
    previous_bus_action.sa_handler(signal);
  } else {
    ::signal(SIGBUS, SIG_DFL);  // the faulting read runs again, and ends the program
  }
}

void GuardAgainstBusErrors() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous_bus_action);
  });
}

// The slot taken for the window, or -1 when none is free.
int Guard(const char* begin, size_t bytes, std::atomic<bool>* faulted) {
  for (size_t slot = 0; slot < kGuardedWindows; ++slot) {
    GuardedWindow& window = guarded_windows[slot];
    if (window.taken.exchange(true, std::memory_order_acquire)) continue;
    window.faulted.store(faulted, std::memory_order_release);
    window.end.store(reinterpret_cast<uintptr_t>(begin) + bytes, std::memory_order_release);
    window.begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
    return int(slot);
  }
  return -1;
}

void Unguard(int slot) {
  guarded_windows[slot].begin.store(0, std::memory_order_release);
  guarded_windows[slot].taken.store(false, std::memory_order_release);
}

}  // namespace

struct MappedFile::Handles {
  int descriptor;
};

std::optional<MappedFile> MappedFile::Open(const std::string& path, int* error) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int failure = errno;
  struct stat status {};
  if (descriptor >= 0) {
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
      failure = S_ISREG(status.st_mode) ? errno : EINVAL;
      ::close(descriptor);
    } else {
      GuardAgainstBusErrors();
      return MappedFile(new Handles{descriptor}, uint64_t(status.st_size));
    }
  }
  if (error) *error = failure;
  return std::nullopt;
}

MappedFile::Window::~Window() {
  if (!pages_) return;
  Unguard(guard_);  // first: once unmapped, the addresses may become another mapping's
  munmap(const_cast<char*>(pages_), page_bytes_);
}

uint64_t MappedFile::Granularity() { return PageBytes(); }

std::optional<MappedFile::Window> MappedFile::MapPages(uint64_t start, size_t bytes, size_t length) {
  void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, handles_->descriptor, off_t(start));
  if (mapped == MAP_FAILED) {
    error_ = errno;
    return std::nullopt;
  }
  const char* pages = static_cast<const char*>(mapped);
  const int guard = Guard(pages, bytes, faulted_.get());
  if (guard < 0) {
    munmap(mapped, bytes);
    error_ = ENOMEM;
    return std::nullopt;
  }
  return Window(pages, bytes, std::string_view(pages + bytes - length, length), guard, faulted_);
}

bool MappedFile::Shortened() const {
  struct stat status {};
  return handles_ && fstat(handles_->descriptor, &status) == 0 && uint64_t(status.st_size) < size_;
}

void MappedFile::Close() {
  if (!handles_) return;
  ::close(handles_->descriptor);
  delete handles_;
  handles_ = nullptr;
}

}  // namespace platform

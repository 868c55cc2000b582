#include "platform/interrupt_removal.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "platform/interrupt_removal_system.h"

namespace platform {
namespace {

// A name is written while its slot is held but not yet shown; the handler
// reads only shown slots.
struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 held, 2 shown
  char path[kLongestRemovedPath];
};
Slot slots[RemovedAtInterrupt::kFiles];

}  // namespace

void RemoveShownFiles() {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == 2) RemoveFileAtInterrupt(slot.path);
  }
}

RemovedAtInterrupt::RemovedAtInterrupt(const std::string& path) : slot_(-1) {
  if (path.size() >= kLongestRemovedPath) return;
  InstallInterruptHandler();
  for (int i = 0; i < kFiles; ++i) {
    int free = 0;
    if (!slots[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(2, std::memory_order_release);
    slot_ = i;
    return;
  }
}

RemovedAtInterrupt::RemovedAtInterrupt(RemovedAtInterrupt&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

RemovedAtInterrupt::~RemovedAtInterrupt() {
  if (slot_ >= 0) slots[slot_].state.store(0, std::memory_order_release);
}

}  // namespace platform

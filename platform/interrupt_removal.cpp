#include "platform/interrupt_removal.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "platform/interrupt_removal_system.h"

namespace platform {
namespace {

// A slot is held while its file is being made (its name written, the file
// perhaps there already), shown once it is. The handler waits for held
// slots: they are held with interrupts kept off their own thread, so the
// thread that holds one is never the one that waits for it.
struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 held, 2 shown
  char path[kLongestRemovedPath];
};
Slot slots[RemovedAtInterrupt::kFiles];

int HoldSlotFor(const std::string& path) {
  if (path.size() >= kLongestRemovedPath) return -1;
  for (int i = 0; i < RemovedAtInterrupt::kFiles; ++i) {
    int free = 0;
    if (!slots[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    return i;
  }
  return -1;
}

}  // namespace

void RemoveShownFiles() {
  for (Slot& slot : slots) {
    int state;
    while ((state = slot.state.load(std::memory_order_acquire)) == 1) {
    }
    if (state == 2) RemoveFileAtInterrupt(slot.path);
  }
}

RemovedAtInterrupt::RemovedAtInterrupt(const std::string& path, const std::function<bool()>& create) : slot_(-1) {
  InstallInterruptHandler();
  WithInterruptsHeld([&] {
    const int slot = HoldSlotFor(path);
    const bool created = create();
    if (slot < 0) return;
    slots[slot].state.store(created ? 2 : 0, std::memory_order_release);
    if (created) slot_ = slot;
  });
}

RemovedAtInterrupt::RemovedAtInterrupt(RemovedAtInterrupt&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

RemovedAtInterrupt::~RemovedAtInterrupt() {
  if (slot_ >= 0) slots[slot_].state.store(0, std::memory_order_release);
}

}  // namespace platform

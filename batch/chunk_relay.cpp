/*
 * One mutex and one condition variable guard the full queue, the emptied pool and the closed flag.
 * Each change notifies all waiters, because Push and the worker wait for different conditions on
 * it.
 */
#include "batch/chunk_relay.h"

#include <utility>

namespace batch {

ChunkRelay::ChunkRelay(Work work, size_t depth) : work_(std::move(work)), depth_(depth), worker_([this] { Run(); }) {}

ChunkRelay::~ChunkRelay() { Close(); }

void ChunkRelay::Push(text::Text& buffer) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return full_.size() < depth_; });
  full_.push_back(std::move(buffer));
  buffer.clear();
  if (!emptied_.empty()) {
    buffer = std::move(emptied_.back());
    emptied_.pop_back();
  }
  changed_.notify_all();
}

void ChunkRelay::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  if (worker_.joinable()) worker_.join();
}

void ChunkRelay::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closed_ || !full_.empty(); });
    // Close ends the loop only once the queue is drained, so buffers pushed before it are still
    // worked on.
    if (full_.empty()) return;  // closed, and all worked on
    text::Text buffer = std::move(full_.front());
    full_.pop_front();
    changed_.notify_all();
    // work_ runs unlocked, so Push can queue more meanwhile.
    lock.unlock();
    work_(buffer);
    buffer.clear();
    lock.lock();
    emptied_.push_back(std::move(buffer));
  }
}

}  // namespace batch

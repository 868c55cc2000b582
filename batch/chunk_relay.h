// Buffers handed from the thread that fills them to a thread that works on
// them, in order, with the emptied buffers coming back to be filled again.
//
// The filling thread waits only when `depth` full buffers already wait for
// the worker, which bounds the memory; a buffer that comes back keeps its
// storage, so that filling one again allocates nothing.
//
// Threads: the constructor starts the worker thread, which calls `work` on
// each buffer pushed, in the order pushed; Push and Close from one other
// thread at a time. Close (or the destructor) waits until every buffer
// pushed has been worked on. `work` may leave a buffer in any state: it is
// cleared before it is filled again.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "text/text.h"

namespace batch {

class ChunkRelay {
 public:
  using Work = std::function<void(text::Text& buffer)>;

  explicit ChunkRelay(Work work, size_t depth = 2);
  ~ChunkRelay();
  ChunkRelay(const ChunkRelay&) = delete;
  ChunkRelay& operator=(const ChunkRelay&) = delete;

  // Hands `buffer` on and leaves an empty one in its place (one that came
  // back, when there is one).
  void Push(text::Text& buffer);
  void Close();

 private:
  void Run();

  const Work work_;
  const size_t depth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<text::Text> full_;
  std::vector<text::Text> emptied_;
  bool closed_ = false;
  std::thread worker_;
};

}  // namespace batch

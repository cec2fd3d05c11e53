#pragma once
// Work handed to a thread beside the caller and run there in the order given (hashing a
// stream while the caller reads, inflates or decrypts the next piece of it), and the
// buffers such pieces travel in.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/thread.h"

namespace orv::platform {

// One background thread that runs the tasks posted to it one after another, in order.
// The thread starts with the first task and ends when the lane goes, after the tasks
// posted so far. When no thread can be started, each task runs on the caller's thread
// as it is posted, so the work is the same either way.
class WorkLane {
 public:
  WorkLane() = default;
  ~WorkLane();
  WorkLane(const WorkLane&) = delete;
  WorkLane& operator=(const WorkLane&) = delete;

  // Hands over a task; gives its number in the lane (1 for the first, then 2, ...).
  std::uint64_t post(std::function<void()> task);
  // Returns once the task of that number, and so every one before it, has run.
  void wait(std::uint64_t ticket);
  void wait_all();
  // Whether the task of that number has run.
  bool finished(std::uint64_t ticket);

 private:
  void run();
  void wait_locked(std::unique_lock<std::mutex>& lock, std::uint64_t ticket);

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<std::function<void()>> tasks_;
  std::uint64_t posted_ = 0, finished_ = 0;
  // The lowest ticket a waiter sleeps for: the lane wakes the waiters only once it is
  // done, not after every task.
  std::uint64_t wake_at_ = UINT64_MAX;
  bool started_ = false, closing_ = false, on_caller_ = false;
  Thread thread_;
};

// A few buffers of one size handed out in turn: a buffer comes round again only once
// the tasks recorded as reading it have run, so a producer can fill the next one while
// lanes still read the last. A producer that has caught up with its readers waits until
// half the ring is free again, so it sleeps once for every few buffers rather than for
// each one. Buffers are allocated when first handed out, and never
// cleared (what a producer fills is all anyone reads). Declare a ring before the lanes
// that read it: they run their last tasks as they go, before the ring frees its buffers.
class BufferRing {
 public:
  BufferRing(std::size_t count, std::size_t bytes);
  BufferRing(const BufferRing&) = delete;
  BufferRing& operator=(const BufferRing&) = delete;

  // The next buffer in turn, once what read it before has run.
  std::span<char> next();
  // Records that the task `ticket` of `lane` reads the buffer last handed out.
  void read_by(WorkLane& lane, std::uint64_t ticket);
  std::size_t buffer_bytes() const { return bytes_; }

 private:
  struct Slot {
    std::unique_ptr<char[]> data;
    std::vector<std::pair<WorkLane*, std::uint64_t>> readers;
  };
  std::vector<Slot> slots_;
  std::size_t bytes_;
  std::size_t current_;
};

}  // namespace orv::platform

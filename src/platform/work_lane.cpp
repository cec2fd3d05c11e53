#include "platform/work_lane.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace orv::platform {

WorkLane::~WorkLane() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t WorkLane::post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (!started_) {
    started_ = true;
    lock.unlock();
    // start_thread runs the body in place when no thread can be had; run() then returns
    // at once and the tasks run here instead.
    const std::thread::id caller = std::this_thread::get_id();
    thread_ = start_thread([this, caller] {
      if (std::this_thread::get_id() != caller) run();
    });
    lock.lock();
    on_caller_ = !thread_.joinable();
  }
  const std::uint64_t ticket = ++posted_;
  if (on_caller_) {
    lock.unlock();
    task();
    lock.lock();
    finished_ = ticket;
    return ticket;
  }
  tasks_.push_back(std::move(task));
  lock.unlock();
  work_.notify_one();
  return ticket;
}

void WorkLane::wait(std::uint64_t ticket) {
  std::unique_lock lock(mutex_);
  wait_locked(lock, ticket);
}

void WorkLane::wait_all() {
  std::unique_lock lock(mutex_);
  wait_locked(lock, posted_);
}

void WorkLane::wait_locked(std::unique_lock<std::mutex>& lock, std::uint64_t ticket) {
  while (finished_ < ticket) {
    wake_at_ = std::min(wake_at_, ticket);
    done_.wait(lock);
  }
}

bool WorkLane::finished(std::uint64_t ticket) {
  std::lock_guard lock(mutex_);
  return finished_ >= ticket;
}

void WorkLane::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return !tasks_.empty() || closing_; });
    if (tasks_.empty()) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
    // Every waiter wakes; those whose task is still to come ask again.
    if (++finished_ >= wake_at_) {
      wake_at_ = UINT64_MAX;
      done_.notify_all();
    }
  }
}

BufferRing::BufferRing(std::size_t count, std::size_t bytes) : slots_(count), bytes_(bytes), current_(count - 1) {}

std::span<char> BufferRing::next() {
  current_ = (current_ + 1) % slots_.size();
  Slot& slot = slots_[current_];
  const bool behind = std::any_of(slot.readers.begin(), slot.readers.end(),
                                  [](const auto& reader) { return !reader.first->finished(reader.second); });
  if (behind) {
    // The slots after this one were filled later, and their readers run later.
    const Slot& half = slots_[(current_ + (slots_.size() - 1) / 2) % slots_.size()];
    for (auto [lane, ticket] : half.readers) lane->wait(ticket);
  }
  for (auto [lane, ticket] : slot.readers) lane->wait(ticket);
  slot.readers.clear();
  if (!slot.data) slot.data = std::make_unique_for_overwrite<char[]>(bytes_);
  return {slot.data.get(), bytes_};
}

void BufferRing::read_by(WorkLane& lane, std::uint64_t ticket) {
  auto& readers = slots_[current_].readers;
  for (auto& r : readers) {
    if (r.first == &lane) {
      r.second = ticket;
      return;
    }
  }
  readers.emplace_back(&lane, ticket);
}

}  // namespace orv::platform

#pragma once
// Background threads with a stack size of our choosing where the system lets it be set
// (pthread attributes on POSIX, the stack reservation of _beginthreadex on Windows);
// std::thread always takes the system's default.
#include <cstddef>
#include <functional>
#include <memory>

namespace orv::platform {

// The stack of every background thread the launcher starts.
inline constexpr std::size_t BACKGROUND_STACK_BYTES = std::size_t(2) << 20;

class Thread {
 public:
  Thread();
  ~Thread();  // joins a thread that was neither joined nor detached
  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool joinable() const;
  void join();
  void detach();

  struct Native;
  // Each system's: frees the record of a thread already joined or detached.
  struct NativeDeleter {
    void operator()(Native* native) const;
  };

 private:
  friend Thread start_thread(std::function<void()> body, std::size_t stack_bytes);
  std::unique_ptr<Native, NativeDeleter> native_;
};

// Runs `body` on a new thread. When no thread can be started at all, the program ends
// with a line on standard error: run on the caller instead, a background loop such as
// the server-status poll would never hand the window back.
Thread start_thread(std::function<void()> body, std::size_t stack_bytes = BACKGROUND_STACK_BYTES);

// The calling thread's stack size as the system reports it; 0 when it cannot tell.
std::size_t current_thread_stack_bytes();

}  // namespace orv::platform

#include <utility>

#include "platform/thread.h"

namespace orv::platform {

Thread::Thread() = default;
Thread::~Thread() {
  if (joinable()) join();
}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    if (joinable()) join();
    native_ = std::move(other.native_);
  }
  return *this;
}

bool Thread::joinable() const { return native_ != nullptr; }

}  // namespace orv::platform

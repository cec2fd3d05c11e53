#include "platform/thread.h"

#include <cstdlib>
#include <system_error>
#include <utility>

#include <pthread.h>

#include "platform/std_streams.h"

namespace orv::platform {

struct Thread::Native {
  pthread_t id{};
};

namespace {

void* run_body(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

}  // namespace

void Thread::NativeDeleter::operator()(Native* native) const { delete native; }

void Thread::join() {
  if (!native_) return;
  pthread_join(native_->id, nullptr);
  native_.reset();
}

void Thread::detach() {
  if (!native_) return;
  pthread_detach(native_->id);
  native_.reset();
}

Thread start_thread(std::function<void()> body, std::size_t stack_bytes) {
  auto arg = std::make_unique<std::function<void()>>(std::move(body));
  auto native = std::make_unique<Thread::Native>();
  pthread_attr_t attr;
  int rc = -1;
  if (pthread_attr_init(&attr) == 0) {
    if (pthread_attr_setstacksize(&attr, stack_bytes) == 0)
      rc = pthread_create(&native->id, &attr, run_body, arg.get());
    pthread_attr_destroy(&attr);
  }
  if (rc != 0) rc = pthread_create(&native->id, nullptr, run_body, arg.get());
  if (rc != 0) {
    write_std(StdStream::Err, "Error: couldn't start a thread: " + std::generic_category().message(rc) + "\n");
    std::_Exit(1);
  }
  Thread t;
  arg.release();  // the thread owns it now
  t.native_.reset(native.release());
  return t;
}

std::size_t current_thread_stack_bytes() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  std::size_t size = 0;
  if (pthread_attr_getstacksize(&attr, &size) != 0) size = 0;
  pthread_attr_destroy(&attr);
  return size;
}

}  // namespace orv::platform

#include "platform/thread.h"

#include <cstdlib>
#include <utility>

#include <windows.h>
#include <process.h>

#include "platform/std_streams.h"
#include "platform/win32/wide.h"

namespace orv::platform {

struct Thread::Native {
  HANDLE handle = nullptr;
};

namespace {

unsigned __stdcall run_body(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return 0;
}

}  // namespace

void Thread::NativeDeleter::operator()(Native* native) const { delete native; }

void Thread::join() {
  if (!native_) return;
  ::WaitForSingleObject(native_->handle, INFINITE);
  ::CloseHandle(native_->handle);
  native_.reset();
}

void Thread::detach() {
  if (!native_) return;
  ::CloseHandle(native_->handle);
  native_.reset();
}

Thread start_thread(std::function<void()> body, std::size_t stack_bytes) {
  auto arg = std::make_unique<std::function<void()>>(std::move(body));
  // The C runtime's own thread start, so its per-thread state is set up; the size is the
  // stack's reservation, not memory committed up front.
  uintptr_t h = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_body, arg.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!h) h = _beginthreadex(nullptr, 0, run_body, arg.get(), 0, nullptr);
  if (!h) {
    write_std(StdStream::Err, "Error: couldn't start a thread: " + win::win_error_text(::GetLastError()) + "\n");
    std::_Exit(1);
  }
  Thread t;
  arg.release();  // the thread owns it now
  t.native_.reset(new Thread::Native);
  t.native_->handle = reinterpret_cast<HANDLE>(h);
  return t;
}

std::size_t current_thread_stack_bytes() {
  ULONG_PTR low = 0, high = 0;
  ::GetCurrentThreadStackLimits(&low, &high);
  return high > low ? static_cast<std::size_t>(high - low) : 0;
}

}  // namespace orv::platform

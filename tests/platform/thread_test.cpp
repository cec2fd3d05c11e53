#include "platform/thread.h"

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace orv::platform {
namespace {

// The system may give a new thread the stack of one that has ended, when that is no more
// than four times the size asked for (glibc keeps such stacks for reuse): after threads with
// the usual 8 MiB a background thread can get theirs. What it never gets is less.
TEST(StartThread, BackgroundThreadsGetTwoMebibytesOfStack) {
  std::size_t seen = 0;
  Thread t = start_thread([&seen] { seen = current_thread_stack_bytes(); });
  ASSERT_TRUE(t.joinable());
  t.join();
  EXPECT_FALSE(t.joinable());
  EXPECT_GE(seen, BACKGROUND_STACK_BYTES);
}

// The size asked for is the size set: larger than any other thread of this program asks for
// (the default stack is 8 MiB, or 32 MiB without a limit), no earlier stack can stand in for it.
TEST(StartThread, AThreadGetsTheStackSizeAskedFor) {
  const std::size_t asked = std::size_t(48) << 20;
  std::size_t seen = 0;
  start_thread([&seen] { seen = current_thread_stack_bytes(); }, asked).join();
  EXPECT_GE(seen, asked);
  EXPECT_LE(seen, asked + (std::size_t(64) << 10));  // the system may round it up a little
}

TEST(StartThread, ADetachedThreadRunsToTheEnd) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  start_thread([ran] { *ran = true; }).detach();
  for (int i = 0; i < 5000 && !*ran; i++) start_thread([] {}).join();  // gives it time, without sleeping blindly
  EXPECT_TRUE(*ran);
}

}  // namespace
}  // namespace orv::platform

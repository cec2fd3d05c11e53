#include "platform/thread.h"

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace orv::platform {
namespace {

TEST(StartThread, BackgroundThreadsGetTwoMebibytesOfStack) {
  std::size_t seen = 0;
  Thread t = start_thread([&seen] { seen = current_thread_stack_bytes(); });
  ASSERT_TRUE(t.joinable());
  t.join();
  EXPECT_FALSE(t.joinable());
  EXPECT_GE(seen, BACKGROUND_STACK_BYTES);
  EXPECT_LE(seen, BACKGROUND_STACK_BYTES + (std::size_t(64) << 10));  // the system may round it up a little
}

TEST(StartThread, ADetachedThreadRunsToTheEnd) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  start_thread([ran] { *ran = true; }).detach();
  for (int i = 0; i < 5000 && !*ran; i++) start_thread([] {}).join();  // gives it time, without sleeping blindly
  EXPECT_TRUE(*ran);
}

}  // namespace
}  // namespace orv::platform

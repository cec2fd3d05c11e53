#include "reports/status.h"

#include <gtest/gtest.h>

namespace orv {

using namespace std::chrono_literals;

TEST(ServerStatus, AnswerCodes) {
  struct Case {
    int code;
    ServerStatus expected;
  };
  const Case cases[] = {
      {200, ServerStatus::online(123)},
      {404, ServerStatus::online(123)},
      {500, ServerStatus::online(123)},
      {504, ServerStatus::online(123)},
      {502, ServerStatus::down("tunnel up, server down (502)")},
      {503, ServerStatus::down("tunnel up, server down (503)")},
      {521, ServerStatus::down("tunnel up, server down (521)")},
      {523, ServerStatus::down("tunnel up, server down (523)")},
      {530, ServerStatus::down("tunnel up, server down (530)")},
  };
  for (const Case& c : cases) EXPECT_EQ(status_from_answer(c.code, 123'999'999ns), c.expected) << c.code;
}

TEST(ServerStatus, LatencyInWholeMilliseconds) {
  EXPECT_EQ(status_from_answer(200, 999'999ns).latency_ms, 0u);
  EXPECT_EQ(status_from_answer(200, 2s + 5'000'000ns).latency_ms, 2005u);
}

TEST(ServerStatus, SlotIsEmptyUntilSet) {
  ServerStatusSlot slot;
  ServerStatusSlot same = slot;  // the poll thread's handle
  EXPECT_FALSE(slot.get());
  same.set(ServerStatus::online(7));
  EXPECT_EQ(slot.get(), ServerStatus::online(7));
  same.set(ServerStatus::down("host not found"));
  EXPECT_EQ(slot.get()->reason, "host not found");
}

}  // namespace orv

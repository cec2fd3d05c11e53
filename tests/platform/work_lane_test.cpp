#include "platform/work_lane.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orv::platform {
namespace {

TEST(WorkLane, RunsTasksInOrderBesideTheCaller) {
  std::vector<int> seen;
  std::thread::id caller = std::this_thread::get_id(), ran_on;
  WorkLane lane;
  std::uint64_t last = 0;
  for (int i = 0; i < 1000; ++i) {
    last = lane.post([&seen, &ran_on, i] {
      seen.push_back(i);
      ran_on = std::this_thread::get_id();
    });
  }
  EXPECT_EQ(last, 1000u);
  lane.wait(last);
  ASSERT_EQ(seen.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_NE(ran_on, caller);
}

TEST(WorkLane, AWaitCoversEveryEarlierTaskAndTheEndRunsTheRest) {
  std::atomic<int> done = 0;
  {
    WorkLane lane;
    std::atomic<bool> go = false;
    lane.post([&] {
      while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++done;
    });
    const std::uint64_t second = lane.post([&] { ++done; });
    lane.post([&] { ++done; });
    go = true;
    lane.wait(second);
    EXPECT_GE(done.load(), 2);
    lane.post([&] { ++done; });
  }  // the lane goes: what was posted still runs
  EXPECT_EQ(done.load(), 4);
  WorkLane unused;
  unused.wait_all();  // nothing posted: returns at once
}

// A buffer comes round again only once the tasks reading it have run.
TEST(BufferRing, ABufferComesRoundOnceItsReadersAreDone) {
  BufferRing ring(2, 64);
  WorkLane lane;
  std::atomic<bool> go = false;
  std::atomic<char> read = 0;
  std::span<char> first = ring.next();
  ASSERT_EQ(first.size(), 64u);
  first[0] = 'a';
  ring.read_by(lane, lane.post([&] {
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    read = first[0];
  }));
  std::span<char> second = ring.next();
  EXPECT_NE(second.data(), first.data());
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    go = true;
  });
  std::span<char> again = ring.next();  // waits for the task that reads the first buffer
  EXPECT_EQ(again.data(), first.data());
  EXPECT_EQ(read.load(), 'a');
  release.join();
}

// A producer that has caught up with its reader waits for half the ring, not for one
// buffer: it is woken once for every few buffers.
TEST(BufferRing, AProducerThatCaughtUpWaitsForHalfTheRing) {
  BufferRing ring(4, 64);
  WorkLane lane;
  std::atomic<int> released = 0;
  std::vector<char*> filled;
  for (int i = 0; i < 4; ++i) {
    filled.push_back(ring.next().data());
    ring.read_by(lane, lane.post([&released, i] {
      while (released.load() <= i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
  }
  std::atomic<bool> got = false;
  char* again = nullptr;
  std::thread producer([&] {
    again = ring.next().data();
    got = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got.load());  // every buffer is still being read
  released = 1;              // the first buffer is free, the second not yet
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(got.load());
  EXPECT_TRUE(lane.finished(1));
  EXPECT_FALSE(lane.finished(2));
  released = 2;
  producer.join();
  EXPECT_EQ(again, filled[0]);
  released = 4;
  lane.wait_all();
  EXPECT_TRUE(lane.finished(4));
}

}  // namespace
}  // namespace orv::platform

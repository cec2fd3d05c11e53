#include "reports/status.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/http_client.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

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
  const std::optional<ServerStatus> down = slot.get();
  ASSERT_TRUE(down);
  EXPECT_EQ(down->reason, "host not found");
}

// ---- the poll against the loopback server

namespace {

using Clock = std::chrono::steady_clock;

// Waits (bounded) until the slot holds an outcome for which `done` is true.
template <class Pred>
std::optional<ServerStatus> wait_for(const ServerStatusSlot& slot, Pred done, std::chrono::seconds limit = 20s) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    std::optional<ServerStatus> s = slot.get();
    if (s && done(*s)) return s;
    std::this_thread::sleep_for(10ms);
  }
  return slot.get();
}

}  // namespace

TEST(StatusPoll, OneClientManyAnswers) {
  test::TempDir dir;
  test::TestServer server(dir.path());
  platform::HttpClient client(client_settings(RequestKind::ServerStatus));
  struct Case {
    std::string path;
    bool online;
    std::string reason;
  };
  const Case cases[] = {
      {"/_/status/200", true, ""},
      {"/_/status/404", true, ""},
      {"/_/status/500", true, ""},
      {"/_/status/504", true, ""},
      {"/_/status/502", false, "tunnel up, server down (502)"},
      {"/_/status/530", false, "tunnel up, server down (530)"},
  };
  for (const Case& c : cases) {
    ServerStatus s = poll_server_status(client, server.url(c.path));
    EXPECT_EQ(s.is_online(), c.online) << c.path;
    EXPECT_EQ(s.reason, c.reason) << c.path;
    if (c.online && s.latency_ms) {
      EXPECT_LT(*s.latency_ms, 8000u);
    }
  }
}

TEST(StatusPoll, LatencyIsTheHeadersNotTheBody) {
  test::TempDir dir;
  test::TestServer server(dir.path());
  platform::HttpClient client(client_settings(RequestKind::ServerStatus));
  // The headers come at once; the body would take 6 s and is never read.
  const auto start = Clock::now();
  ServerStatus s = poll_server_status(client, server.url("/_/slow?bytes=600000&seconds=6"));
  ASSERT_TRUE(s.is_online()) << s.reason;
  EXPECT_LT(*s.latency_ms, 3000u);
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(StatusPoll, UnreachableAndUnparsableAddressesGiveTheClientsText) {
  platform::HttpClient client(client_settings(RequestKind::ServerStatus));
  ServerStatus bad = poll_server_status(client, "not an address");
  EXPECT_FALSE(bad.is_online());
  EXPECT_FALSE(bad.reason.empty());

  // Nothing listens on port 1 of the loopback address. (A stopped test server's port is not
  // used: under Wine its process can outlive the stop request for a moment.)
  ServerStatus refused = poll_server_status(client, "http://127.0.0.1:1/");
  EXPECT_FALSE(refused.is_online());
  EXPECT_FALSE(refused.reason.empty());
}

TEST(StatusPoll, LoopRefillsTheSlotAndAsksForRepaints) {
  test::TempDir dir;
  test::TestServer server(dir.path());
  ServerStatusSlot slot;
  std::atomic<int> repaints{0};
  std::jthread poll([&](std::stop_token stop) {
    status_poll_loop(
        server.url("/_/status/502"), slot, [&] { ++repaints; }, StatusPollOptions{50ms, 8000ms}, stop);
  });
  auto s = wait_for(slot, [&](const ServerStatus&) { return repaints.load() >= 3; });
  ASSERT_TRUE(s);
  EXPECT_EQ(s->reason, "tunnel up, server down (502)");
  EXPECT_GE(repaints.load(), 3);
  poll.request_stop();
}

TEST(StatusPoll, TimeoutGivesTheClientsTextAndPollingGoesOn) {
  test::TempDir dir;
  test::TestServer server(dir.path());
  ServerStatusSlot slot;
  std::mutex mu;
  std::vector<ServerStatus> seen;
  std::jthread poll([&](std::stop_token stop) {
    status_poll_loop(
        server.url("/_/slow?bytes=10&seconds=0.1&head_delay=4"), slot,
        [&] {
          std::lock_guard lock(mu);
          if (std::optional<ServerStatus> now = slot.get()) seen.push_back(*now);
          else ADD_FAILURE() << "told of a status before one was set";
        },
        StatusPollOptions{50ms, 1500ms}, stop);
  });
  wait_for(slot, [&](const ServerStatus&) {
    std::lock_guard lock(mu);
    return seen.size() >= 2;
  });
  poll.request_stop();
  poll.join();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_FALSE(seen[0].is_online());
  EXPECT_EQ(seen[0].reason, "timeout: global");
}

}  // namespace orv

#pragma once
// The server-status poll: a background thread asks the mod's server every 30 s whether it
// answers and how fast, and leaves the latest outcome in a shared slot for the window.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "core/shared.h"

namespace orv {

// The latest poll's outcome: the latency when the server answered, else the reason.
struct ServerStatus {
  std::optional<std::uint64_t> latency_ms;
  std::string reason;

  static ServerStatus online(std::uint64_t ms) { return ServerStatus{ms, {}}; }
  static ServerStatus down(std::string why) { return ServerStatus{std::nullopt, std::move(why)}; }
  bool is_online() const { return latency_ms.has_value(); }
  bool operator==(const ServerStatus&) const = default;
};

// Written by the poll thread, read by the window; empty until the first poll has ended.
// Copies share one slot.
using ServerStatusSlot = Shared<std::optional<ServerStatus>>;

inline constexpr std::chrono::seconds STATUS_POLL_INTERVAL{30};
inline constexpr std::chrono::seconds STATUS_POLL_TIMEOUT{8};

// The answers a tunnel in front of the server gives when the server behind it is down.
bool is_tunnel_down_status(int status_code);
// What an answer of this status code means, `elapsed` after the request started.
ServerStatus status_from_answer(int status_code, std::chrono::nanoseconds elapsed);

}  // namespace orv

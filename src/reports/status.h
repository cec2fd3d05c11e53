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
#include "platform/http.h"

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

// How often and how patiently the poll asks; the window uses the defaults.
struct StatusPollOptions {
  std::chrono::milliseconds interval = STATUS_POLL_INTERVAL;
  std::chrono::milliseconds timeout = STATUS_POLL_TIMEOUT;
};

// One poll: a GET of the address as configured, nothing of the answer read but its status.
ServerStatus poll_server_status(platform::HttpClient& client, const std::string& server_url);

// Polls for ever: the first poll at once, the next `interval` after each poll ends. Every
// outcome replaces the slot's content and then asks the window for a repaint. Returns only
// when `stop` is requested (the window never asks).
void status_poll_loop(const std::string& server_url, ServerStatusSlot slot, std::function<void()> request_repaint,
                      StatusPollOptions options = {}, std::stop_token stop = {});

// Runs status_poll_loop on a detached thread of its own for the rest of the process.
void start_status_poll(std::string server_url, ServerStatusSlot slot, std::function<void()> request_repaint);

}  // namespace orv

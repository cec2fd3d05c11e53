#include "reports/status.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/http_client.h"
#include "platform/thread.h"

namespace orv {

bool is_tunnel_down_status(int code) { return code == 502 || code == 503 || code == 521 || code == 523 || code == 530; }

ServerStatus status_from_answer(int code, std::chrono::nanoseconds elapsed) {
  if (is_tunnel_down_status(code)) return ServerStatus::down(fmt::format("tunnel up, server down ({})", code));
  auto ns = elapsed.count() < 0 ? 0 : elapsed.count();
  return ServerStatus::online(static_cast<std::uint64_t>(ns) / 1'000'000u);
}

ServerStatus poll_server_status(platform::HttpClient& client, const std::string& server_url) {
  const auto start = std::chrono::steady_clock::now();
  Result<platform::HttpResponse> answer = client.get(server_url);
  // get() returns once the status and headers are in: that is the latency. The body is
  // left unread and dropped with the response.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (!answer.ok()) return ServerStatus::down(answer.error());
  // An answer that came only after the whole-call bound is that time-out: not every WinHTTP
  // honours its receive time-out while it waits for the headers.
  const std::optional<std::chrono::milliseconds> bound = client.settings().global_timeout;
  if (bound && elapsed > *bound) return ServerStatus::down("timeout: global");
  return status_from_answer(answer->status(), elapsed);
}

void status_poll_loop(const std::string& server_url, ServerStatusSlot slot, std::function<void()> request_repaint,
                      StatusPollOptions options, std::stop_token stop) {
  platform::HttpSettings settings = client_settings(RequestKind::ServerStatus);
  settings.global_timeout = options.timeout;
  platform::HttpClient client(std::move(settings));
  std::mutex mu;
  std::condition_variable_any wake;
  while (!stop.stop_requested()) {
    slot.set(poll_server_status(client, server_url));
    if (request_repaint) request_repaint();
    std::unique_lock lock(mu);
    wake.wait_for(lock, stop, options.interval, [] { return false; });
  }
}

void start_status_poll(std::string server_url, ServerStatusSlot slot, std::function<void()> request_repaint) {
  platform::start_thread([url = std::move(server_url), slot, repaint = std::move(request_repaint)]() mutable {
    status_poll_loop(url, std::move(slot), std::move(repaint));
  }).detach();
}

}  // namespace orv

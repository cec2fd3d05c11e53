#include "reports/status.h"

#include <fmt/format.h>

namespace orv {

bool is_tunnel_down_status(int code) {
  return code == 502 || code == 503 || code == 521 || code == 523 || code == 530;
}

ServerStatus status_from_answer(int code, std::chrono::nanoseconds elapsed) {
  if (is_tunnel_down_status(code)) return ServerStatus::down(fmt::format("tunnel up, server down ({})", code));
  auto ns = elapsed.count() < 0 ? 0 : elapsed.count();
  return ServerStatus::online(static_cast<std::uint64_t>(ns) / 1'000'000u);
}

}  // namespace orv

#pragma once
// The waits and time-outs of the reports. The program uses these defaults; tests shorten them.
#include <chrono>
#include <cstdint>

namespace orv {

struct ReportTimings {
  std::chrono::milliseconds upload_timeout{std::chrono::seconds(60)};    // logs and crash uploads, whole call
  std::chrono::milliseconds report_timeout{std::chrono::seconds(1200)};  // a bug report's send, whole call
  std::chrono::milliseconds save_reread{700};                            // between the save's three reads
  std::chrono::milliseconds game_poll{std::chrono::seconds(15)};         // after-game: between looks at the game
  std::chrono::milliseconds game_give_up{std::chrono::seconds(300)};     // after-game: the game never showed
  std::chrono::milliseconds settle{std::chrono::seconds(20)};            // after-game: before sending
  std::uint64_t report_send_limit = 64'000'000;                          // bytes of a bug report that may be sent
};

}  // namespace orv

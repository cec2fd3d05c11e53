// Scrubbing a 4 MiB log tail with the full needle set, against a plain memchr pass over the
// same bytes (the floor of any one-pass scan). Goal: 400 MB/s or more on one core.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/utf8.h"
#include "reports/scrubber.h"

using namespace orv;
using Clock = std::chrono::steady_clock;

int main() {
  ScrubSources src;
  src.install_dir = u8path("C:\\Users\\Annabel\\Games\\Orvandel");
  src.profile_dir = u8path("C:\\Users\\Annabel");
  src.user_name = "Annabel";
  src.computer_name = "DESKTOP-7QK2M4";
  src.steam_ids = {76561198000000123ull, 76561198000045678ull};
  const Scrubber s = make_scrubber(src);

  // Log lines like the mod's: times, ids, paths now and then, hex hashes.
  std::string text;
  unsigned n = 0;
  while (text.size() < 4u * 1024 * 1024) {
    ++n;
    text += "{\"t\":17" + std::to_string(100000000 + n * 37) + ",\"k\":\"tick\",\"d\":{\"frame\":" + std::to_string(n) +
            ",\"hash\":\"9f86d081884c7d65\",\"boss\":\"Gladius\"}}\n";
    if (n % 50 == 0)
      text += "loaded C:\\Users\\Annabel\\Games\\Orvandel\\natives\\orvandel.dll for 76561198000000123\n";
    if (n % 70 == 0) text += "user annabel on desktop-7qk2m4 wrote C:/Users/Annabel/AppData/Local/x.log\n";
  }
  const double mb = static_cast<double>(text.size()) / 1e6;
  const int rounds = 40;

  std::size_t sink = 0;
  auto t0 = Clock::now();
  for (int r = 0; r < rounds; ++r) sink += scrub(s, text).size();
  const double scrub_s = std::chrono::duration<double>(Clock::now() - t0).count();

  t0 = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    const char* p = text.data();
    const char* end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
      ++sink;
      ++p;
    }
  }
  const double memchr_s = std::chrono::duration<double>(Clock::now() - t0).count();

  const double scrub_rate = mb * rounds / scrub_s, memchr_rate = mb * rounds / memchr_s;
  std::printf("scrub of %.1f MB x %d: %.0f MB/s (goal 400)\n", mb, rounds, scrub_rate);
  std::printf("memchr pass over the same bytes: %.0f MB/s\n", memchr_rate);
  std::printf("ratio memchr/scrub: %.1fx   (sink %zu)\n", memchr_rate / scrub_rate, sink);
  return 0;
}

// build_logs_zip over six 10 MB logs that compress poorly (so the tail is halved until the
// archive fits), against reading the same tails and deflating them with gzip -6 in one run.
// Goal: within 1.3x of gzip.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/utf8.h"
#include "core/install_state.h"
#include "reports/logs_archive.h"

using namespace orv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main() {
  const fs::path root = fs::temp_directory_path() / "orvandel-logs-zip-bench";
  fs::remove_all(root);
  const fs::path logs = root / "install" / "natives" / "orvandel-logs";
  fs::create_directories(logs);
  const char* names[] = {"orvandel-events.log",    "orvandel-events.log.1", "orvandel-debug.jsonl",
                         "orvandel-debug.jsonl.1", "orvandel-anim.jsonl",   "orvandel-poise.jsonl"};
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (const char* n : names) {
    std::string s;
    s.reserve(10'000'000);
    while (s.size() < 10'000'000) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      s += (x % 61 == 0) ? '\n' : static_cast<char>('!' + (x % 90));
    }
    std::ofstream(logs / n, std::ios::binary) << s;
  }
  // Warm the page cache for both runs alike.
  for (const char* n : names) std::system(("cat '" + (logs / n).string() + "' > /dev/null").c_str());

  auto t0 = Clock::now();
  auto zip = build_logs_zip(root / "install", InstallState{});
  const double ours = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!zip) {
    std::printf("build_logs_zip failed: %s\n", zip.error().c_str());
    return 1;
  }
  // The baseline makes the same attempts: every tail size down to the first whose six
  // tails (this noise packs to about 82%) fit the budget.
  std::uint64_t tail = 4'194'304;
  std::string cmd;
  for (;; tail /= 2) {
    for (const char* n : names)
      cmd += "tail -c " + std::to_string(tail) + " '" + (logs / n).string() + "' | gzip -6 -c > /dev/null; ";
    if (tail <= 131'072 || 6 * tail * 82 / 100 <= 2'000'000) break;
  }
  const std::uint64_t final_tail = tail;
  t0 = Clock::now();
  std::system(cmd.c_str());
  const double gz = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("build_logs_zip: %.3f s, %zu bytes, final tail %llu\n", ours, zip->bytes.size(),
              static_cast<unsigned long long>(final_tail));
  std::printf("tail | gzip -6 of the same attempts: %.3f s\n", gz);
  std::printf("ratio ours/gzip: %.2fx (goal 1.3 or less)\n", ours / gz);
  fs::remove_all(root);
  return 0;
}

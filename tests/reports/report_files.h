#pragma once
// Small file helpers of the report tests.
#include <filesystem>
#include <fstream>
#include <string>

#include "base/utf8.h"
#include "platform/child_process.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"

namespace orv::test {

inline void put_file(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string get_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Sets a file's time `seconds` from now (negative: in the past).
inline void age_file(const std::filesystem::path& p, long long seconds,
                     std::uint64_t now = platform::system_time_now()) {
  std::uint64_t t = static_cast<std::uint64_t>(static_cast<long long>(now) + seconds * 10'000'000LL);
  if (auto folder = platform::OwnedTree::open(p.parent_path())) (void)folder->set_write_time(p.filename(), t);
}

// A FIFO at `p` (Linux: mkfifo); false when it could not be made.
inline bool make_fifo(const std::filesystem::path& p) {
  auto made = platform::run_capture("mkfifo", {path_text(p)}, std::chrono::seconds(30));
  return made && made->exit_code == 0;
}

// A file link at `link` to `target` (which need not exist); false where links cannot be
// made (Wine).
inline bool plant_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  return !ec;
}

inline bool is_link(const std::filesystem::path& p) {
  return std::filesystem::is_symlink(std::filesystem::symlink_status(p));
}

// Bytes that deflate cannot shrink (a fixed pseudo-random stream), as text lines.
inline std::string noisy_lines(std::size_t size, unsigned seed) {
  std::string s;
  s.reserve(size);
  std::uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
  while (s.size() < size) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    char c = static_cast<char>('!' + (x % 90));
    s += (x % 61 == 0) ? '\n' : c;
  }
  return s;
}

}  // namespace orv::test

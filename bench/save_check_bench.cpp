// The save check on a 28 MB save against the same work done by command-line tools:
// `openssl enc -d -aes-128-cbc` over the entry's ciphertext piped into `md5sum`.
// Prints the best of five runs of each and their ratio. Run by hand:
//   cmake --build build/linux --target save_check_bench && build/linux/bench/save_check_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <fstream>
#include <string>
#include <vector>

#include "game/save_format.h"
#include "platform/crypto.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A plaintext entry: length, body, MD5 of the body, padded to whole blocks.
std::vector<std::uint8_t> plain_entry(const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> p(4);
  put32(p, 0, static_cast<std::uint32_t>(body.size() + 16));
  p.insert(p.end(), body.begin(), body.end());
  auto d = platform::md5(body);
  p.insert(p.end(), d.begin(), d.end());
  while (p.size() % 16) p.push_back(0);
  return p;
}

double seconds_of(const std::function<void()>& f) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

std::string hex(std::span<const std::uint8_t> b) { return to_hex(b); }

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "orvandel-save-bench";
  fs::create_directories(dir / "76561198000000123");
  const fs::path save = dir / "76561198000000123" / "NR0000.sl2";

  std::vector<std::uint8_t> big(28 * 1000 * 1000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  std::vector<std::uint8_t> user(44, 0);
  put32(user, 0, 7);
  const std::uint64_t owner = 76561198000000123ull;
  put32(user, 4, static_cast<std::uint32_t>(owner));
  put32(user, 8, static_cast<std::uint32_t>(owner >> 32));
  const std::vector<std::uint8_t> iv(16, 0x5A);
  auto big_cipher = platform::aes128_cbc_encrypt(SAVE_AES_KEY, iv, plain_entry(big));
  auto user_cipher = platform::aes128_cbc_encrypt(SAVE_AES_KEY, iv, plain_entry(user));
  if (!big_cipher || !user_cipher) return 1;

  std::vector<std::uint8_t> file(64 + 2 * 32, 0);
  std::memcpy(file.data(), "BND4", 4);
  put32(file, 12, 2);
  const char* names[] = {"USER_DATA000", "USER_DATA010"};
  for (int i = 0; i < 2; ++i) {
    put32(file, 64 + 32 * i + 20, static_cast<std::uint32_t>(file.size()));
    for (const char* c = names[i]; *c; ++c) file.insert(file.end(), {static_cast<std::uint8_t>(*c), 0});
    file.insert(file.end(), {0, 0});
  }
  const std::vector<std::uint8_t>* ciphers[] = {&*big_cipher, &*user_cipher};
  for (int i = 0; i < 2; ++i) {
    put32(file, 64 + 32 * i + 8, static_cast<std::uint32_t>(16 + ciphers[i]->size()));
    put32(file, 64 + 32 * i + 16, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), iv.begin(), iv.end());
    file.insert(file.end(), ciphers[i]->begin(), ciphers[i]->end());
  }
  std::ofstream(save, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  std::ofstream(dir / "cipher.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(big_cipher->data()), big_cipher->size());

  auto check = check_save_file(save);
  if (!check) {
    std::fprintf(stderr, "check failed: %s\n", check.error().c_str());
    return 1;
  }
  const double ours = seconds_of([&] { (void)check_save_file(save); });
  const std::string cmd = "openssl enc -d -aes-128-cbc -nopad -K " + hex(SAVE_AES_KEY) + " -iv " + hex(iv) +
                          " -in '" + (dir / "cipher.bin").string() + "' | md5sum > /dev/null";
  const double tools = seconds_of([&] {
    if (std::system(cmd.c_str()) != 0) std::exit(1);
  });
  std::printf("check_save_file on a %.1f MB save: %.3f s\n", file.size() / 1e6, ours);
  std::printf("openssl enc -d -aes-128-cbc | md5sum: %.3f s\n", tools);
  std::printf("ratio (ours / tools): %.2f\n", ours / tools);
  fs::remove_all(dir);
  return 0;
}

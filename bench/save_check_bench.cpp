// The save check on a 28 MB save, for bench/speed.py:
//   save_check_bench write FOLDER    writes FOLDER/NR0000.sl2 (one 28 MB entry and the user
//                                    entry) and FOLDER/cipher.bin (the big entry's ciphertext)
//                                    and prints the key, the iv and the ciphertext's path
//   save_check_bench check FILE N    runs check_save_file N times; prints the seconds of each
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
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

std::string hex(std::span<const std::uint8_t> b) { return to_hex(b); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "check") {
    const fs::path save = argv[2];
    for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      auto check = check_save_file(save);
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (!check) {
        std::fprintf(stderr, "check failed: %s\n", check.error().c_str());
        return 1;
      }
      std::printf("%.6f\n", s);
    }
    return 0;
  }
  if (argc != 3 || std::string(argv[1]) != "write") return 2;
  const fs::path dir = argv[2];
  fs::create_directories(dir);
  const fs::path save = dir / "NR0000.sl2";
  const std::uint64_t owner = std::strtoull(dir.filename().string().c_str(), nullptr, 10);

  std::vector<std::uint8_t> big(28 * 1000 * 1000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  std::vector<std::uint8_t> user(44, 0);
  put32(user, 0, 7);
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
  const fs::path cipher = dir.parent_path() / "cipher.bin";
  std::ofstream(cipher, std::ios::binary).write(reinterpret_cast<const char*>(big_cipher->data()), big_cipher->size());
  auto check = check_save_file(save);
  if (!check) {
    std::fprintf(stderr, "check failed: %s\n", check.error().c_str());
    return 1;
  }
  std::printf("%s %s %s\n", hex(SAVE_AES_KEY).c_str(), hex(iv).c_str(), cipher.string().c_str());
  return 0;
}

// The save check on a 28 MB save, for bench/speed.py:
//   save_check_bench write FOLDER [one-entry]
//       writes FOLDER/NR0000.sl2 and, beside FOLDER, cipher.bin (28 MB of ciphertext in one
//       stream, for the tools to decrypt and hash), and prints the key, the iv and the
//       ciphertext's path. The save is laid out as the game's are: ten character slots of
//       2.5 MiB, the user entry (384 KiB) and the regulation entry (2.25 MiB); with
//       `one-entry`, its 28 MB are one entry beside a small user entry, a single MD5 stream.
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

std::string fmt_slot(int i) { return "USER_DATA00" + std::to_string(i); }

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
  const bool one_entry = argc == 4 && std::string(argv[3]) == "one-entry";
  if ((argc != 3 && !one_entry) || std::string(argv[1]) != "write") return 2;
  const fs::path dir = argv[2];
  fs::create_directories(dir);
  const fs::path save = dir / "NR0000.sl2";
  const std::uint64_t owner = std::strtoull(dir.filename().string().c_str(), nullptr, 10);
  auto filler = [](std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i + seed) * 2654435761u >> 13);
    return b;
  };
  // An entry's plain text takes 4 bytes of length and 16 of MD5 beside its body.
  auto body_for = [](std::size_t plain_bytes) { return plain_bytes - 4 - 16; };

  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
  if (one_entry) {
    entries.emplace_back("USER_DATA000", filler(28 * 1000 * 1000, 0));
  } else {
    for (int i = 0; i < 10; ++i) entries.emplace_back(fmt_slot(i), filler(body_for(0x280000), i));
  }
  std::vector<std::uint8_t> user(one_entry ? 44 : body_for(0x60000), 0);
  put32(user, 0, 7);
  put32(user, 4, static_cast<std::uint32_t>(owner));
  put32(user, 8, static_cast<std::uint32_t>(owner >> 32));
  entries.emplace_back("USER_DATA010", user);
  if (!one_entry) entries.emplace_back("USER_DATA011", filler(body_for(0x240000), 11));

  const std::vector<std::uint8_t> iv(16, 0x5A);
  std::vector<std::vector<std::uint8_t>> ciphers;
  for (const auto& [name, body] : entries) {
    auto cipher = platform::aes128_cbc_encrypt(SAVE_AES_KEY, iv, plain_entry(body));
    if (!cipher) return 1;
    ciphers.push_back(std::move(*cipher));
  }
  const std::size_t count = entries.size();
  std::vector<std::uint8_t> file(64 + 32 * count, 0);
  std::memcpy(file.data(), "BND4", 4);
  put32(file, 12, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    put32(file, 64 + 32 * i + 20, static_cast<std::uint32_t>(file.size()));
    for (char c : entries[i].first) file.insert(file.end(), {static_cast<std::uint8_t>(c), 0});
    file.insert(file.end(), {0, 0});
  }
  for (std::size_t i = 0; i < count; ++i) {
    put32(file, 64 + 32 * i + 8, static_cast<std::uint32_t>(16 + ciphers[i].size()));
    put32(file, 64 + 32 * i + 16, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), iv.begin(), iv.end());
    file.insert(file.end(), ciphers[i].begin(), ciphers[i].end());
  }
  // The tools' work: as many bytes of ciphertext as the save holds, in one stream.
  auto stream = platform::aes128_cbc_encrypt(SAVE_AES_KEY, iv, plain_entry(filler(file.size() / 16 * 16 - 20, 0)));
  if (!stream) return 1;
  std::ofstream(save, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  const fs::path cipher = dir.parent_path() / "cipher.bin";
  std::ofstream(cipher, std::ios::binary).write(reinterpret_cast<const char*>(stream->data()), stream->size());
  auto check = check_save_file(save);
  if (!check) {
    std::fprintf(stderr, "check failed: %s\n", check.error().c_str());
    return 1;
  }
  std::printf("%s %s %s\n", hex(SAVE_AES_KEY).c_str(), hex(iv).c_str(), cipher.string().c_str());
  return 0;
}

#include "support/save_writer.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "game/save_format.h"
#include "platform/crypto.h"

namespace orv::test {

namespace {

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> entry_data(const SaveEntrySpec& e, std::uint32_t seed) {
  std::vector<std::uint8_t> plain(4);
  std::uint32_t len = e.payload_len.value_or(static_cast<std::uint32_t>(e.body.size() + 16));
  put32(plain, 0, len);
  plain.insert(plain.end(), e.body.begin(), e.body.end());
  auto digest = platform::md5(e.body);
  if (e.bad_digest) digest[0] ^= 0xFF;
  plain.insert(plain.end(), digest.begin(), digest.end());
  while (plain.size() % 16) plain.push_back(0);
  std::vector<std::uint8_t> iv(16);
  for (std::size_t i = 0; i < 16; ++i) iv[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
  auto cipher = platform::aes128_cbc_encrypt(SAVE_AES_KEY, iv, plain);
  if (!cipher) throw std::runtime_error(cipher.error());
  std::vector<std::uint8_t> out = iv;
  out.insert(out.end(), cipher->begin(), cipher->end());
  out.resize(out.size() + e.trailing, 0xAB);
  return out;
}

}  // namespace

std::vector<std::uint8_t> build_save(const std::vector<SaveEntrySpec>& entries) {
  const std::size_t count = entries.size();
  std::vector<std::uint8_t> b(64 + 32 * count, 0);
  std::memcpy(b.data(), "BND4", 4);
  put32(b, 12, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t name_at = static_cast<std::uint32_t>(b.size());
    for (char c : entries[i].name) {
      b.push_back(static_cast<std::uint8_t>(c));
      b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
    put32(b, 64 + 32 * i + 20, name_at);
  }
  for (std::size_t i = 0; i < count; ++i) {
    auto data = entry_data(entries[i], static_cast<std::uint32_t>(i + 1));
    std::uint32_t at = static_cast<std::uint32_t>(b.size());
    put32(b, 64 + 32 * i + 8, entries[i].size.value_or(static_cast<std::uint32_t>(data.size())));
    put32(b, 64 + 32 * i + 16, at);
    b.insert(b.end(), data.begin(), data.end());
  }
  return b;
}

std::vector<std::uint8_t> user_body(std::uint64_t owner, std::uint32_t version, std::size_t extra) {
  std::vector<std::uint8_t> body(12 + extra, 0x11);
  put32(body, 0, version);
  put32(body, 4, static_cast<std::uint32_t>(owner));
  put32(body, 8, static_cast<std::uint32_t>(owner >> 32));
  return body;
}

std::vector<std::uint8_t> sound_save(std::uint64_t owner, std::uint32_t version, bool regulation,
                                     std::size_t body_size) {
  std::vector<SaveEntrySpec> entries;
  entries.push_back({"USER_DATA000", std::vector<std::uint8_t>(body_size, 0x42)});
  entries.push_back({"USER_DATA010", user_body(owner, version)});
  std::vector<std::uint8_t> reg = regulation ? std::vector<std::uint8_t>{0x20, 0x47, 0x45, 0x52, 1, 2, 3}
                                             : std::vector<std::uint8_t>{1, 2, 3, 4, 5};
  entries.push_back({"USER_DATA011", reg});
  return build_save(entries);
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("writing a test file failed");
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace orv::test

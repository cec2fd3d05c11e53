#pragma once
// SHA-256, MD5 and AES-128-CBC (OpenSSL libcrypto on Linux, BCrypt on Windows).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace orv::platform {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const void* data, std::size_t size);
  std::array<std::uint8_t, 32> finish();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

std::array<std::uint8_t, 16> md5(std::span<const std::uint8_t> data);

// MD5 a piece at a time.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void update(const void* data, std::size_t size);
  std::array<std::uint8_t, 16> finish();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Raw AES-128-CBC decryption a piece at a time: each piece goes on from the chain of the
// one before, so the pieces give what one call over all of them would.
class Aes128CbcDecryption {
 public:
  // `key` and `iv` are 16 bytes each.
  Aes128CbcDecryption(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv);
  ~Aes128CbcDecryption();
  Aes128CbcDecryption(const Aes128CbcDecryption&) = delete;
  Aes128CbcDecryption& operator=(const Aes128CbcDecryption&) = delete;
  // Decrypts `in` (a multiple of 16 bytes) into `out`, which holds as many; false when
  // the library fails (or failed on an earlier piece).
  bool update(std::span<const std::uint8_t> in, std::uint8_t* out);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Raw CBC without padding; the data length must be a multiple of 16.
Result<std::vector<std::uint8_t>> aes128_cbc(bool encrypt, std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> iv, std::span<const std::uint8_t> data);
inline Result<std::vector<std::uint8_t>> aes128_cbc_decrypt(std::span<const std::uint8_t> key,
                                                            std::span<const std::uint8_t> iv,
                                                            std::span<const std::uint8_t> data) {
  return aes128_cbc(false, key, iv, data);
}
inline Result<std::vector<std::uint8_t>> aes128_cbc_encrypt(std::span<const std::uint8_t> key,
                                                            std::span<const std::uint8_t> iv,
                                                            std::span<const std::uint8_t> data) {
  return aes128_cbc(true, key, iv, data);
}

}  // namespace orv::platform

namespace orv {
// Lower-case hex of bytes.
std::string to_hex(std::span<const std::uint8_t> bytes);
}  // namespace orv

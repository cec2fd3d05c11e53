#include "platform/crypto.h"

#include <algorithm>

#include <windows.h>
#include <bcrypt.h>

namespace orv::platform {

namespace {

// Algorithm providers are opened once and shared; BCrypt handles are thread-safe for hashing
// objects created from them.
BCRYPT_ALG_HANDLE provider(const wchar_t* alg, bool hmac = false) {
  BCRYPT_ALG_HANDLE h = nullptr;
  BCryptOpenAlgorithmProvider(&h, alg, nullptr, hmac ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0);
  return h;
}

BCRYPT_ALG_HANDLE sha256_alg() {
  static BCRYPT_ALG_HANDLE h = provider(BCRYPT_SHA256_ALGORITHM);
  return h;
}

BCRYPT_ALG_HANDLE md5_alg() {
  static BCRYPT_ALG_HANDLE h = provider(BCRYPT_MD5_ALGORITHM);
  return h;
}

// Feeds a hash in pieces BCrypt's ULONG length can carry.
void hash_in_pieces(BCRYPT_HASH_HANDLE hash, const void* data, std::size_t size) {
  const auto* p = static_cast<const UCHAR*>(data);
  while (size > 0) {
    ULONG chunk = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    BCryptHashData(hash, const_cast<PUCHAR>(p), chunk, 0);
    p += chunk;
    size -= chunk;
  }
}

// Finishes a hash into `out` and starts a fresh one of the same algorithm in its place.
void finish_and_restart(BCRYPT_HASH_HANDLE& hash, BCRYPT_ALG_HANDLE alg, UCHAR* out, ULONG size) {
  BCryptFinishHash(hash, out, size, 0);
  BCryptDestroyHash(hash);
  hash = nullptr;
  BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0);
}

BCRYPT_ALG_HANDLE aes_cbc_alg() {
  static BCRYPT_ALG_HANDLE h = [] {
    BCRYPT_ALG_HANDLE a = provider(BCRYPT_AES_ALGORITHM);
    BCryptSetProperty(a, BCRYPT_CHAINING_MODE, (PUCHAR)BCRYPT_CHAIN_MODE_CBC, sizeof(BCRYPT_CHAIN_MODE_CBC), 0);
    return a;
  }();
  return h;
}

}  // namespace

struct Sha256::Impl {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  BCryptCreateHash(sha256_alg(), &impl_->hash, nullptr, 0, nullptr, 0, 0);
}

Sha256::~Sha256() {
  if (impl_->hash) BCryptDestroyHash(impl_->hash);
}

void Sha256::update(const void* data, std::size_t size) { hash_in_pieces(impl_->hash, data, size); }

std::array<std::uint8_t, 32> Sha256::finish() {
  std::array<std::uint8_t, 32> out{};
  finish_and_restart(impl_->hash, sha256_alg(), out.data(), 32);
  return out;
}

std::array<std::uint8_t, 16> md5(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 16> out{};
  BCRYPT_HASH_HANDLE h = nullptr;
  BCryptCreateHash(md5_alg(), &h, nullptr, 0, nullptr, 0, 0);
  BCryptHashData(h, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), 0);
  BCryptFinishHash(h, out.data(), 16, 0);
  BCryptDestroyHash(h);
  return out;
}

struct Md5::Impl {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Md5::Md5() : impl_(std::make_unique<Impl>()) { BCryptCreateHash(md5_alg(), &impl_->hash, nullptr, 0, nullptr, 0, 0); }

Md5::~Md5() {
  if (impl_->hash) BCryptDestroyHash(impl_->hash);
}

void Md5::update(const void* data, std::size_t size) { hash_in_pieces(impl_->hash, data, size); }

std::array<std::uint8_t, 16> Md5::finish() {
  std::array<std::uint8_t, 16> out{};
  finish_and_restart(impl_->hash, md5_alg(), out.data(), 16);
  return out;
}

struct Aes128CbcDecryption::Impl {
  BCRYPT_KEY_HANDLE key = nullptr;
  UCHAR iv[16] = {};  // BCrypt carries the chain on in it from one call to the next
  bool ok = false;
};

Aes128CbcDecryption::Aes128CbcDecryption(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv)
    : impl_(std::make_unique<Impl>()) {
  if (key.size() != 16 || iv.size() != 16) return;
  std::copy(iv.begin(), iv.end(), impl_->iv);
  impl_->ok =
      BCryptGenerateSymmetricKey(aes_cbc_alg(), &impl_->key, nullptr, 0, const_cast<PUCHAR>(key.data()), 16, 0) == 0;
}

Aes128CbcDecryption::~Aes128CbcDecryption() {
  if (impl_->key) BCryptDestroyKey(impl_->key);
}

bool Aes128CbcDecryption::update(std::span<const std::uint8_t> in, std::uint8_t* out) {
  if (!impl_->ok || in.size() % 16 != 0) return impl_->ok = false;
  for (std::size_t done = 0; done < in.size();) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(in.size() - done, 1u << 30));
    ULONG got = 0;
    if (BCryptDecrypt(impl_->key, const_cast<PUCHAR>(in.data() + done), piece, nullptr, impl_->iv, 16, out + done,
                      piece, &got, 0) != 0 ||
        got != piece)
      return impl_->ok = false;
    done += piece;
  }
  return true;
}

Result<std::vector<std::uint8_t>> aes128_cbc(bool encrypt, std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> iv, std::span<const std::uint8_t> data) {
  if (key.size() != 16 || iv.size() != 16) return err("aes: key and iv must be 16 bytes");
  if (data.size() % 16 != 0) return err("aes: data is not a multiple of 16 bytes");
  BCRYPT_KEY_HANDLE k = nullptr;
  if (BCryptGenerateSymmetricKey(aes_cbc_alg(), &k, nullptr, 0, const_cast<PUCHAR>(key.data()), 16, 0) != 0)
    return err("aes: key setup failed");
  std::vector<std::uint8_t> ivc(iv.begin(), iv.end());
  std::vector<std::uint8_t> out(data.size());
  ULONG got = 0;
  NTSTATUS st = encrypt ? BCryptEncrypt(k, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), nullptr,
                                        ivc.data(), 16, out.data(), static_cast<ULONG>(out.size()), &got, 0)
                        : BCryptDecrypt(k, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), nullptr,
                                        ivc.data(), 16, out.data(), static_cast<ULONG>(out.size()), &got, 0);
  BCryptDestroyKey(k);
  if (st != 0) return err("aes: cipher failed");
  out.resize(got);
  return out;
}

}  // namespace orv::platform

#include "platform/crypto.h"

#include <algorithm>

#include <openssl/evp.h>

namespace orv::platform {

struct Sha256::Impl {
  EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(impl_->ctx); }

void Sha256::update(const void* data, std::size_t size) { EVP_DigestUpdate(impl_->ctx, data, size); }

std::array<std::uint8_t, 32> Sha256::finish() {
  std::array<std::uint8_t, 32> out{};
  unsigned int n = 0;
  EVP_DigestFinal_ex(impl_->ctx, out.data(), &n);
  EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr);
  return out;
}

std::array<std::uint8_t, 16> md5(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 16> out{};
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_md5(), nullptr);
  return out;
}

struct Md5::Impl {
  EVP_MD_CTX* ctx = nullptr;
};

Md5::Md5() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(impl_->ctx, EVP_md5(), nullptr);
}

Md5::~Md5() { EVP_MD_CTX_free(impl_->ctx); }

void Md5::update(const void* data, std::size_t size) { EVP_DigestUpdate(impl_->ctx, data, size); }

std::array<std::uint8_t, 16> Md5::finish() {
  std::array<std::uint8_t, 16> out{};
  unsigned int n = 0;
  EVP_DigestFinal_ex(impl_->ctx, out.data(), &n);
  EVP_DigestInit_ex(impl_->ctx, EVP_md5(), nullptr);
  return out;
}

struct Aes128CbcDecryption::Impl {
  EVP_CIPHER_CTX* ctx = nullptr;
  bool ok = false;
};

Aes128CbcDecryption::Aes128CbcDecryption(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv)
    : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_CIPHER_CTX_new();
  impl_->ok = impl_->ctx && key.size() == 16 && iv.size() == 16 &&
              EVP_CipherInit_ex(impl_->ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(impl_->ctx, 0) == 1;
}

Aes128CbcDecryption::~Aes128CbcDecryption() { EVP_CIPHER_CTX_free(impl_->ctx); }

bool Aes128CbcDecryption::update(std::span<const std::uint8_t> in, std::uint8_t* out) {
  if (!impl_->ok || in.size() % 16 != 0) return impl_->ok = false;
  // Without padding the library keeps no block back: every piece comes out whole.
  for (std::size_t done = 0; done < in.size();) {
    const int piece = static_cast<int>(std::min<std::size_t>(in.size() - done, 1u << 30));
    int n = 0;
    if (EVP_CipherUpdate(impl_->ctx, out + done, &n, in.data() + done, piece) != 1 || n != piece)
      return impl_->ok = false;
    done += static_cast<std::size_t>(piece);
  }
  return true;
}

Result<std::vector<std::uint8_t>> aes128_cbc(bool encrypt, std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> iv, std::span<const std::uint8_t> data) {
  if (key.size() != 16 || iv.size() != 16) return err("aes: key and iv must be 16 bytes");
  if (data.size() % 16 != 0) return err("aes: data is not a multiple of 16 bytes");
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::vector<std::uint8_t> out(data.size() + 16);
  int n1 = 0, n2 = 0;
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_CipherUpdate(ctx, out.data(), &n1, data.data(), static_cast<int>(data.size())) == 1 &&
            EVP_CipherFinal_ex(ctx, out.data() + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return err("aes: cipher failed");
  out.resize(static_cast<std::size_t>(n1 + n2));
  return out;
}

}  // namespace orv::platform

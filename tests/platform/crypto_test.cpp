#include "platform/crypto.h"

#include <string_view>

#include <gtest/gtest.h>

namespace orv::platform {
namespace {

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Crypto, Sha256KnownDigestsAndStreaming) {
  Sha256 h;
  EXPECT_EQ(to_hex(h.finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  h.update("ab", 2);
  h.update("c", 1);
  EXPECT_EQ(to_hex(h.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Crypto, Md5KnownDigest) { EXPECT_EQ(to_hex(md5(bytes("abc"))), "900150983cd24fb0d6963f7d28e17f72"); }

TEST(Crypto, AesCbcMatchesTheStandardVector) {
  // NIST SP 800-38A F.2.1, first block.
  const std::uint8_t key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  std::uint8_t iv[16];
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<std::uint8_t>(i);
  const std::uint8_t plain[16] = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                                  0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
  auto enc = aes128_cbc_encrypt(key, iv, plain);
  ASSERT_TRUE(enc.ok()) << enc.error();
  EXPECT_EQ(to_hex(*enc), "7649abac8119b246cee98e9b12e9197d");
  auto dec = aes128_cbc_decrypt(key, iv, *enc);
  ASSERT_TRUE(dec.ok());
  EXPECT_EQ(std::vector<std::uint8_t>(plain, plain + 16), *dec);
  EXPECT_FALSE(aes128_cbc_decrypt(key, iv, std::span<const std::uint8_t>(plain, 15)).ok());
}

}  // namespace
}  // namespace orv::platform

#include "platform/shared_file.h"

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/save_writer.h"
#include "support/temp_dir.h"

namespace orv::platform {
namespace {

// Threads reading one open file at their own offsets each get their own bytes; a read
// from the end or past it gives nothing.
TEST(SharedReadFile, ReadsAtOffsetsFromSeveralThreadsAtOnce) {
  test::TempDir dir;
  std::vector<std::uint8_t> bytes(1 << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  const auto path = dir.path() / "data.bin";
  test::write_bytes(path, bytes);
  auto file = SharedReadFile::open(path);
  ASSERT_TRUE(file) << file.error();
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      std::vector<char> got(4093);
      for (int round = 0; round < 200; ++round) {
        const std::uint64_t at = (static_cast<std::uint64_t>(round) * 5003 + t * 250000) % (bytes.size() - got.size());
        auto n = file->read_at(at, got);
        if (!n || *n != got.size() || std::memcmp(got.data(), bytes.data() + at, got.size()) != 0) ++wrong[t];
      }
    });
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  char tail[16];
  auto last = file->read_at(bytes.size() - 3, tail);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, 3u);
  auto end = file->read_at(bytes.size(), tail);
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, 0u);
  auto past = file->read_at(bytes.size() + 100, tail);
  ASSERT_TRUE(past);
  EXPECT_EQ(*past, 0u);
}

}  // namespace
}  // namespace orv::platform

// minizip reads and writes archives through files of the gateway.
#include "core/zip_stream.h"

#include <string>

#include <gtest/gtest.h>
#include <unzip.h>
#include <zip.h>

#include "install/install_helpers.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using platform::OwnedTree;

// An archive of `entries` (name, bytes) written through a stream over a new file.
void write_archive(const OwnedTree& tree, const fs::path& name,
                   const std::vector<std::pair<std::string, std::string>>& entries) {
  Result<platform::TreeFile, FileError> file = tree.create_file(name);
  ASSERT_TRUE(file);
  ZipStream stream(std::move(file.value()), 0);
  zlib_filefunc64_def functions = stream.functions();
  zipFile zip = zipOpen2_64(nullptr, APPEND_STATUS_CREATE, nullptr, &functions);
  ASSERT_NE(zip, nullptr);
  for (const auto& [entry, bytes] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 1),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
  EXPECT_FALSE(stream.error());
  ASSERT_FALSE(stream.file().commit());
}

TEST(ZipStream, AnArchiveWrittenAndReadThroughTheGatewayKeepsEveryEntry) {
  test::TempDir tmp;
  Result<OwnedTree, FileError> tree = OwnedTree::open(tmp.path());
  ASSERT_TRUE(tree);
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 300; ++i)
    entries.emplace_back("dir/entry-" + std::to_string(i) + ".txt", std::string(i * 37, 'a' + i % 26));
  std::string big(3 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  entries.emplace_back("big.bin", big);
  write_archive(*tree, "out.zip", entries);
  EXPECT_EQ(test::sorted_names_in(tmp.path()), std::vector<std::string>{"out.zip"});

  // Read back with a buffer smaller than the big entry and larger than the headers.
  Result<platform::TreeFile, FileError> file = tree->open_read("out.zip");
  ASSERT_TRUE(file);
  ZipStream stream(std::move(file.value()), 64 * 1024);
  zlib_filefunc64_def functions = stream.functions();
  unzFile unz = unzOpen2_64(nullptr, &functions);
  ASSERT_NE(unz, nullptr);
  std::size_t seen = 0;
  for (int rc = unzGoToFirstFile(unz); rc == UNZ_OK; rc = unzGoToNextFile(unz), ++seen) {
    char name[256];
    unz_file_info64 info{};
    ASSERT_EQ(unzGetCurrentFileInfo64(unz, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(unz), UNZ_OK);
    std::string bytes(static_cast<std::size_t>(info.uncompressed_size), '\0');
    ASSERT_EQ(unzReadCurrentFile(unz, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(unzCloseCurrentFile(unz), UNZ_OK) << name;  // the CRC checked
    ASSERT_LT(seen, entries.size());
    EXPECT_EQ(name, entries[seen].first);
    EXPECT_EQ(bytes, entries[seen].second) << name;
  }
  EXPECT_EQ(seen, entries.size());
  unzClose(unz);
  EXPECT_FALSE(stream.error());
}

}  // namespace
}  // namespace orv

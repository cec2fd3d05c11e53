// Unpacking single entries: into files created new, with the system's words for a failure.
#include "install/zip_reader.h"

#include <gtest/gtest.h>

#include "install/relocate_fixture.h"
#include "install_helpers.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using itest::make_zip;
using itest::read_bytes;
using itest::write_bytes;

platform::OwnedTree tree_on(const fs::path& dir) {
  auto tree = platform::OwnedTree::open(dir);
  if (!tree) throw std::runtime_error(tree.error().text());
  return std::move(*tree);
}

Result<std::unique_ptr<ZipReader>> at_first_entry(const fs::path& archive) {
  auto zip = ZipReader::open(tree_on(archive.parent_path()), archive.filename());
  if (!zip) return zip;
  auto first = (*zip)->first();
  if (!first || !*first) return err("no first entry");
  return zip;
}

TEST(ZipReader, AnEntryIsUnpackedIntoAFileCreatedNew) {
  test::TempDir dir;
  const fs::path archive = dir / "release.zip";
  make_zip(archive, {{"mod/regulation.bin", std::string(300 * 1024, 'r')}});
  const fs::path canary = dir / "canary.txt";
  write_bytes(canary, "the player's");
  const fs::path target = dir / "staging" / "regulation.bin";
  fs::create_directories(target.parent_path());
  std::error_code ec;
  fs::create_symlink(canary, target, ec);
  if (ec) write_bytes(target, "a leftover, where links cannot be made");
  auto zip = at_first_entry(archive);
  ASSERT_TRUE(zip) << zip.error();
  MaybeError e = (*zip)->extract_current(tree_on(dir.path()), "staging/regulation.bin");
  ASSERT_FALSE(e) << *e;
  EXPECT_EQ(read_bytes(canary), "the player's");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
  EXPECT_EQ(read_bytes(target), std::string(300 * 1024, 'r'));
}

TEST(ZipReader, AFullDiskIsNamedInTheSystemsWords) {
  test::TempDir dir;
  const fs::path archive = dir / "release.zip";
  make_zip(archive, {{"big.bin", std::string(3 * 1024 * 1024, 'b')}});
  test::MountedTmpfs volume(dir / "small", "size=1m");
  if (!volume) GTEST_SKIP() << volume.why();
  const fs::path small = volume.dir();
  auto zip = at_first_entry(archive);
  ASSERT_TRUE(zip) << zip.error();
  MaybeError e = (*zip)->extract_current(tree_on(small), "big.bin");
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, std::error_code(ENOSPC, std::system_category()).message());
}

}  // namespace
}  // namespace orv

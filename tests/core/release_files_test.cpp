#include "core/release_files.h"

#include <gtest/gtest.h>

#include "core/paths.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

Component component(std::string id, std::vector<FileEntry> files) {
  Component c;
  c.id = std::move(id);
  c.name = c.id;
  c.version = "1";
  c.files = std::move(files);
  return c;
}

const std::string A(64, 'a');
const std::string B(64, 'b');

// One file per name the system reads as one: the core component's entry places it
// wherever core stands in the manifest, and any entry listing it as a configuration file
// makes it one.
TEST(ReleaseFiles, AFileBelongsToItsFirstEntryCoreFirst) {
  test::TempDir dir;
  const std::vector<Component> components = {
      component("extra", {{"natives/user.ini", 4, A, false}, {"extra.bin", 1, B, false}}),
      component("core", {{"natives/user.ini", 4, A, true}, {"core.bin", 1, B, false}}),
  };
  const ReleaseFiles files(dir.path(), components);
  EXPECT_FALSE(files.conflict());
  const std::vector<const ReleaseFile*>& extra = files.files_of(components[0].files);
  const std::vector<const ReleaseFile*>& core = files.files_of(components[1].files);
  ASSERT_EQ(extra.size(), 2u);
  ASSERT_EQ(core.size(), 2u);
  EXPECT_EQ(extra[0], core[0]);
  EXPECT_EQ(core[0]->placed_by, &components[1].files[0]);
  EXPECT_TRUE(core[0]->config);
  EXPECT_EQ(extra[1]->placed_by, &components[0].files[1]);
  EXPECT_FALSE(extra[1]->config);
  EXPECT_EQ(files.find(install_path_key(dir.path(), "extra.bin")), extra[1]);
  EXPECT_EQ(files.find(install_path_key(dir.path(), "missing.bin")), nullptr);
  EXPECT_TRUE(files.files_of(std::vector<FileEntry>{}).empty());  // a list it never gathered
}

TEST(ReleaseFiles, TwoEntriesOfOneFileWithOtherBytesAreAConflict) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::vector<FileEntry> core, extra;
    std::optional<std::string> conflict;
    bool windows_only;  // one file only where the system reads both names as one
  };
  const Case cases[] = {
      {"same path, same bytes", {{"a.bin", 1, A, false}}, {{"a.bin", 1, A, true}}, std::nullopt, false},
      {"digest in other letter case",
       {{"a.bin", 1, A, false}},
       {{"a.bin", 1, "AAAA" + A.substr(4), false}},
       std::nullopt,
       false},
      {"other digest",
       {{"a.bin", 1, A, false}},
       {{"./a.bin", 1, B, false}},
       "a.bin and ./a.bin name the same file",
       false},
      {"other size", {{"a.bin", 1, A, false}}, {{"a.bin", 2, A, false}}, "a.bin and a.bin name the same file", false},
      {"in one component",
       {{"a.bin", 1, A, false}, {"b.bin", 1, A, false}, {"b.bin", 1, B, false}},
       {},
       "b.bin and b.bin name the same file",
       false},
      {"trailing dot",
       {{"cfg/user.ini", 1, A, true}},
       {{"cfg/user.ini.", 1, B, false}},
       "cfg/user.ini and cfg/user.ini. name the same file",
       true},
      {"trailing space",
       {{"cfg/user.ini", 1, A, true}},
       {{"cfg/user.ini ", 1, B, false}},
       "cfg/user.ini and cfg/user.ini  name the same file",
       true},
      {"letter case",
       {{"Mod/A.bin", 1, A, false}},
       {{"mod/a.bin", 1, B, false}},
       "Mod/A.bin and mod/a.bin name the same file",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Component> components = {component("extra", c.extra), component("core", c.core)};
    const ReleaseFiles files(dir.path(), components);
    const bool applies = !c.windows_only || test::windows_build();
    EXPECT_EQ(files.conflict(), applies ? c.conflict : std::nullopt);
  }
}

// A record of a list keeps one digest per path text.
TEST(ReleaseFiles, DistinctPathsOfAList) {
  test::TempDir dir;
  const std::vector<FileEntry> plain = {{"a", 1, A, false}, {"b", 1, A, false}};
  const std::vector<FileEntry> repeated = {{"a", 1, A, false}, {"A", 1, A, false}, {"a", 1, A, false}};
  EXPECT_EQ(ReleaseFiles(dir.path(), plain).distinct_paths(plain), 2u);
  EXPECT_EQ(ReleaseFiles(dir.path(), repeated).distinct_paths(repeated), 2u);
  EXPECT_EQ(ReleaseFiles(dir.path(), plain).distinct_paths(repeated), 0u);
}

}  // namespace
}  // namespace orv

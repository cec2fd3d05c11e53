#include "game/save_folders.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "game/game_env.h"
#include "game/migration.h"
#include "game/planted_link.h"
#include "game/save_format.h"
#include "game/save_ops.h"
#include "game/saves.h"
#include "support/build_paths.h"

namespace orv {
namespace {

using test::ACCOUNT_A;
using test::ACCOUNT_B;

void touch(const fs::path& p, const std::string& text = "x") {
  fs::create_directories(p.parent_path());
  test::write_bytes(p, std::vector<std::uint8_t>(text.begin(), text.end()));
}

platform::OwnedTree open_tree(const fs::path& root) {
  auto tree = platform::OwnedTree::open(root);
  if (!tree) throw std::runtime_error(tree.error().text());
  return std::move(tree.value());
}

// copy_verified between two files of one folder.
MaybeError copy_in(const fs::path& folder, const fs::path& from, const fs::path& to) {
  const platform::OwnedTree tree = open_tree(folder);
  return copy_verified(tree, from, tree, to);
}

bool equal_in(const fs::path& folder, const fs::path& a, const fs::path& b) {
  return files_equal(open_tree(folder), a, b);
}

std::string slurp(const fs::path& p) {
  auto b = test::read_bytes(p);
  return std::string(b.begin(), b.end());
}

TEST(ActiveUserOutput, LastWordRule) {
  struct Case {
    const char* output;
    std::optional<std::uint64_t> id;
  };
  for (const Case& c : std::vector<Case>{
           {"\nHKEY_CURRENT_USER\\Software\\Valve\\Steam\\ActiveProcess\n    ActiveUser    REG_DWORD    0x1\n\n",
            76561197960265729ull},
           {"    ActiveUser    REG_DWORD    0x0\n", std::nullopt},
           {"    ActiveUser    REG_DWORD    0x25E4D7B\r\n", 76561197960265728ull + 0x25E4D7B},
           {"ActiveUser REG_DWORD 0xabcDEF", 76561197960265728ull + 0xabcdef},
           {"ActiveUser REG_DWORD 1", std::nullopt},
           {"ActiveUser REG_DWORD 0x", std::nullopt},
           {"ActiveUser REG_DWORD 0X1", std::nullopt},
           {"ActiveUser REG_DWORD 0x1g", std::nullopt},
           {"0x10000000000000000", std::nullopt},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(parse_active_user_output(c.output), c.id) << c.output;
  }
}

TEST(SaveFolders, AccountFoldersAndLoggedInUser) {
  test::GameEnv env;
  EXPECT_TRUE(saves_dirs().empty());
  EXPECT_EQ(saves_dir_for_current_account(), std::nullopt);

  fs::create_directories(env.account(std::to_string(ACCOUNT_A)));
  touch(env.root() / "backup" / VANILLA_SAVE);
  touch(env.root() / "76561198000099999");  // a file, not a folder
  EXPECT_EQ(saves_dirs(), std::vector<fs::path>{env.account(std::to_string(ACCOUNT_A))});
  // Nobody logged in, one folder: that folder; logged in with no folder of its own: still it.
  EXPECT_EQ(saves_dir_for_current_account(), env.account(std::to_string(ACCOUNT_A)));
  env.log_in(test::account_id_of(ACCOUNT_B));
  EXPECT_EQ(active_steam_user(), ACCOUNT_B);
  EXPECT_EQ(saves_dir_for_current_account(), env.account(std::to_string(ACCOUNT_A)));

  fs::create_directories(env.account(std::to_string(ACCOUNT_B)));
  EXPECT_EQ(saves_dir_for_current_account(), env.account(std::to_string(ACCOUNT_B)));
  env.log_in(0);
  EXPECT_EQ(active_steam_user(), std::nullopt);
  EXPECT_EQ(saves_dir_for_current_account(), std::nullopt);

  // The backup folder is no account folder, but it does hold a vanilla save.
  touch(env.account(std::to_string(ACCOUNT_A)) / DEFAULT_MOD_SAVE);
  auto folders = account_save_folders(DEFAULT_MOD_SAVE);
  std::sort(folders.begin(), folders.end(), [](auto& a, auto& b) { return a.path < b.path; });
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], (AccountSaveFolder{env.account(std::to_string(ACCOUNT_A)), false, true}));
  EXPECT_EQ(folders[1], (AccountSaveFolder{env.root() / "backup", true, false}));
}

TEST(SaveFolders, SaveNames) {
  test::GameEnv env;
  fs::path f = env.account("1");
  fs::create_directories(f);
  for (const char* name : {"NR0000.sl2", "nr0000_old.sl2", "NR0000.orv", "nr0000", "NR0000.sl2.bak",
                           "NR0000.orv.pre-migrate-20250101-120000", "NR0000.orv.startover-old", "NR0000.orv.tmp",
                           "nr0000.zip", "NR0000.sl2.broken-20250101-120000", "notes.txt", "NR00"})
    touch(f / name);
  fs::create_directories(f / "NR0000.dir");
  auto stray = stray_save_files(f);
  std::sort(stray.begin(), stray.end());
  EXPECT_EQ(stray, (std::vector<std::string>{"NR0000.orv", "NR0000.sl2", "nr0000", "nr0000_old.sl2"}));

  EXPECT_TRUE(is_mod_save_name("nr0000.ORV", "custom.sav"));
  EXPECT_TRUE(is_mod_save_name("CUSTOM.sav", "custom.sav"));
  EXPECT_TRUE(is_mod_save_name("NR0000.depth6", "custom.sav"));
  EXPECT_FALSE(is_mod_save_name("NR0000.sl2", "custom.sav"));

  touch(f / OLD_MOD_SAVE);
  EXPECT_EQ(other_mod_saves(f, "nr0000.ORV"), std::vector<fs::path>{f / OLD_MOD_SAVE});
  EXPECT_EQ(other_mod_saves(f, "custom.sav"), (std::vector<fs::path>{f / DEFAULT_MOD_SAVE, f / OLD_MOD_SAVE}));
}

// A name of `len` characters ("NR0000_" padded with x and ending ".sav").
std::string name_of(std::size_t len) { return "NR0000_" + std::string(len - 11, 'x') + ".sav"; }

TEST(SaveFolders, ProfileSaveNameJudgesTheFirstFolderOrThePlaceholder) {
  test::GameEnv env;
  // Find a name that is risky in the placeholder folder.
  fs::path placeholder = env.root() / PLACEHOLDER_ACCOUNT;
  std::string risky;
  for (std::size_t len = 12; len < 20 && risky.empty(); ++len)
    if (len != 14 && is_risky_save_path(placeholder / name_of(len))) risky = name_of(len);
  ASSERT_FALSE(risky.empty());
  EXPECT_EQ(profile_save_name(risky), DEFAULT_MOD_SAVE);
  EXPECT_EQ(safe_save_name(placeholder, risky), DEFAULT_MOD_SAVE);
  // In a folder whose name is two characters shorter the same name is fine.
  fs::create_directories(env.account("000000000000000"));
  EXPECT_EQ(profile_save_name(risky), risky);
  EXPECT_EQ(profile_save_name(DEFAULT_MOD_SAVE), DEFAULT_MOD_SAVE);
}

TEST(SaveFolders, AProfileSaveNameMustBeAPlainFileName) {
  test::GameEnv env;
  fs::create_directories(env.account(std::to_string(ACCOUNT_A)));
  for (const char* bad :
       {"../../../x.orv", "..", ". .", "", "sub/x.orv", "sub\\x.orv", "C:x.orv", "NR0000.orv:stream", "/abs.orv"}) {
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
    EXPECT_EQ(profile_save_name(bad), DEFAULT_MOD_SAVE) << bad;
    EXPECT_EQ(safe_save_name(env.account(std::to_string(ACCOUNT_A)), bad), DEFAULT_MOD_SAVE) << bad;
  }
  for (const char* good : {"NR0001.orv", "my..save.orv", ".hidden"}) {
    EXPECT_TRUE(is_plain_file_name(good)) << good;
    EXPECT_EQ(profile_save_name(good), good);
  }
  // The pre-launch migration copies the vanilla save under the plain name, nowhere else.
  touch(env.account(std::to_string(ACCOUNT_A)) / VANILLA_SAVE, "vanilla");
  SaveMigration m = migrate_saves("../../../x.orv", std::nullopt);
  EXPECT_EQ(m.notes, std::vector<std::string>{"copied your vanilla save to NR0000.orv"});
  EXPECT_EQ(slurp(env.account(std::to_string(ACCOUNT_A)) / DEFAULT_MOD_SAVE), "vanilla");
  EXPECT_FALSE(fs::exists(env.account(std::to_string(ACCOUNT_A)) / "../../../x.orv"));
}

TEST(CopyVerified, ReplacesOnlyWithAMatchingCopy) {
  test::TempDir dir;
  touch(dir / "src", "new contents");
  touch(dir / "dst", "old contents");
  ASSERT_EQ(copy_in(dir.path(), "src", "dst"), std::nullopt);
  EXPECT_EQ(slurp(dir / "dst"), "new contents");
  EXPECT_FALSE(fs::exists(dir / "dst.tmp"));
  EXPECT_TRUE(equal_in(dir.path(), "src", "dst"));

  touch(dir / "dst", "old contents");
  EXPECT_FALSE(equal_in(dir.path(), "src", "dst"));
  EXPECT_FALSE(equal_in(dir.path(), "src", "missing"));
  // A copy whose digest does not match leaves the old file and no temporary one.
  save_ops::set_fault_hook([&](std::string_view op, const fs::path& p) -> std::optional<std::string> {
    if (op == "hash" && p == dir / "dst.tmp") return "no";
    return std::nullopt;
  });
  auto mismatch = copy_in(dir.path(), "src", "dst");
  save_ops::set_fault_hook({});
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(*mismatch,
            "copying " + path_text(dir / "src") + " to " + path_text(dir / "dst") + ": the copy doesn't match");
  EXPECT_EQ(slurp(dir / "dst"), "old contents");
  EXPECT_FALSE(fs::exists(dir / "dst.tmp"));

  // A source that cannot be copied leaves the destination alone.
  auto missing = copy_in(dir.path(), "nothing", "dst");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->rfind("copying " + path_text(dir / "nothing") + " to " + path_text(dir / "dst") + ": ", 0), 0u);
  EXPECT_EQ(slurp(dir / "dst"), "old contents");
  // A folder in the way of the final rename: the destination stays.
  fs::create_directories(dir / "blocked" / "inner");
  EXPECT_TRUE(copy_in(dir.path(), "src", "blocked"));
  EXPECT_TRUE(fs::is_directory(dir / "blocked" / "inner"));
}

TEST(BackupCopy, NameCarriesTagAndStamp) {
  test::TempDir dir;
  touch(dir / "NR0000.orv", "save");
  auto b = backup_copy(open_tree(dir.path()), "NR0000.orv", "pre-migrate");
  ASSERT_TRUE(b) << b.error();
  std::string name = path_text(b->filename());
  ASSERT_EQ(name.size(), std::string("NR0000.orv.pre-migrate-20250101-120000").size()) << name;
  EXPECT_EQ(name.rfind("NR0000.orv.pre-migrate-", 0), 0u);
  EXPECT_EQ(name[31], '-');
  EXPECT_EQ(slurp(*b), "save");
  EXPECT_EQ(now_time_stamp().size(), 15u);
}

// A vanilla save the player marked read-only: the mod save made from it is an ordinary
// file the game can write, and a read-only mod save is still replaced.
TEST(CopyVerified, TheCopyDoesNotTakeTheReadOnlyMarkAlong) {
  if (!test::windows_build()) GTEST_SKIP() << "the read-only mark of Windows";
  test::TempDir dir;
  const auto read_only = [](const fs::path& p) {
    return (fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none;
  };
  touch(dir / "NR0000.sl2", "vanilla");
  fs::permissions(dir / "NR0000.sl2", fs::perms::owner_write, fs::perm_options::remove);
  ASSERT_EQ(copy_in(dir.path(), "NR0000.sl2", "NR0000.orv"), std::nullopt);
  EXPECT_EQ(slurp(dir / "NR0000.orv"), "vanilla");
  EXPECT_FALSE(read_only(dir / "NR0000.orv"));

  touch(dir / "new", "new");
  fs::permissions(dir / "NR0000.orv", fs::perms::owner_write, fs::perm_options::remove);
  ASSERT_EQ(copy_in(dir.path(), "new", "NR0000.orv"), std::nullopt);
  EXPECT_EQ(slurp(dir / "NR0000.orv"), "new");
  EXPECT_FALSE(fs::exists(dir / "NR0000.orv.tmp"));
}

// A link planted under a name a verified copy writes leads nowhere outside: the copy takes
// the name, as a name. A save that is itself a link is not copied from.
TEST(CopyVerified, APlantedLinkReachesNothingOutside) {
  struct Case {
    const char* name;
    std::string at;
    test::LinkTo to;
    bool copied;
  };
  const std::string tmp = std::string("NR0000.orv") + VERIFIED_COPY_SUFFIX;
  const Case cases[] = {
      {"the temporary name", tmp, test::LinkTo::File, true},
      {"the temporary name, to a file not there yet", tmp, test::LinkTo::Nothing, true},
      {"the name the copy is written under before it takes the temporary one", tmp + std::string(platform::COPY_SUFFIX),
       test::LinkTo::File, true},
      {"the destination", "NR0000.orv", test::LinkTo::File, true},
      {"the source", "NR0000.sl2", test::LinkTo::File, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::OutsideFolder outside(dir / "outside");
    const fs::path saves = dir / "saves";
    fs::create_directories(saves);
    if (c.at != "NR0000.sl2") touch(saves / "NR0000.sl2", "vanilla");
    if (!outside.plant(saves / c.at, c.to)) GTEST_SKIP() << "no links here";
    auto copied = copy_in(saves, "NR0000.sl2", "NR0000.orv");
    EXPECT_EQ(outside.contents(), test::OutsideFolder::untouched());
    EXPECT_FALSE(fs::exists(fs::symlink_status(saves / tmp)));
    if (c.copied) {
      EXPECT_EQ(copied, std::nullopt);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(saves / "NR0000.orv")));
      EXPECT_EQ(slurp(saves / "NR0000.orv"), "vanilla");
    } else {
      EXPECT_EQ(copied.value_or("").rfind(
                    "copying " + path_text(saves / "NR0000.sl2") + " to " + path_text(saves / "NR0000.orv") + ": ", 0),
                0u)
          << copied.value_or("copied");
      EXPECT_FALSE(fs::exists(fs::symlink_status(saves / "NR0000.orv")));
    }
  }
}

}  // namespace
}  // namespace orv

#include "game/start_over.h"

#include <chrono>

#include <gtest/gtest.h>

#include "game/game_env.h"
#include "game/planted_link.h"
#include "game/save_folders.h"
#include "game/save_ops.h"
#include "game/saves.h"

namespace orv {
namespace {

using test::ACCOUNT_A;
using test::ACCOUNT_B;
using Bytes = std::vector<std::uint8_t>;

class StartOver : public ::testing::Test {
 protected:
  void SetUp() override {
    a = env.account(std::to_string(ACCOUNT_A));
    backups = env.dir() / "install" / SAVE_BACKUPS;
    fs::create_directories(a);
  }
  Bytes save(std::uint32_t version) { return test::sound_save(ACCOUNT_A, version); }
  void put(const fs::path& p, const Bytes& b) { test::write_bytes(p, b); }
  Bytes get(const fs::path& p) { return test::read_bytes(p); }
  std::vector<std::string> names_in(const fs::path& dir) { return test::sorted_names_in(dir); }

  test::GameEnv env;
  fs::path a, backups;
};

TEST_F(StartOver, RefusesWithoutAUsableVanillaSave) {
  put(a / "NR0000.orv", save(2));
  auto none = start_over(a, backups);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "this account has no vanilla save (NR0000.sl2)");
  Bytes bad = save(1);
  bad[bad.size() - 20] ^= 1;
  put(a / "NR0000.sl2", bad);
  auto damaged = start_over(a, backups);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error(),
            "your vanilla save can't be used: it is damaged: the checksum of USER_DATA011 doesn't match");
  EXPECT_EQ(names_in(a), (std::vector<std::string>{"NR0000.orv", "NR0000.sl2"}));
  EXPECT_FALSE(fs::exists(backups));
}

TEST_F(StartOver, WithoutOldSavesMakesNoBackup) {
  put(a / "NR0000.sl2", save(1));
  auto r = start_over(a, backups);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->backup, std::nullopt);
  EXPECT_TRUE(r->moved.empty());
  EXPECT_EQ(started_over_debug(*r), "StartedOver { backup: None, moved: [] }");
  EXPECT_EQ(get(a / "NR0000.orv"), save(1));
  EXPECT_TRUE(fs::exists(a / MIGRATED_MARKER));
  EXPECT_EQ(old_save_note(r->backup, ""), "");
}

TEST_F(StartOver, OldSavesAreBackedUpAndReplaced) {
  put(a / "NR0000.sl2", save(1));
  put(a / "NR0000.depth6", save(6));
  put(a / "NR0000.depth6.bak", save(7));
  auto r = start_over(a, backups);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->moved, (std::vector<std::string>{"NR0000.depth6", "NR0000.depth6.bak"}));
  ASSERT_TRUE(r->backup);
  EXPECT_EQ(r->backup->parent_path(), backups / std::to_string(ACCOUNT_A));
  EXPECT_EQ(get(*r->backup / "NR0000.depth6"), save(6));
  EXPECT_EQ(get(*r->backup / "NR0000.depth6.bak"), save(7));
  EXPECT_EQ(names_in(a), (std::vector<std::string>{"NR0000.orv", "NR0000.sl2", MIGRATED_MARKER}));
  EXPECT_EQ(get(a / "NR0000.orv"), save(1));
  std::string quoted;
  for (char c : path_text(*r->backup)) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_EQ(started_over_debug(*r),
            "StartedOver { backup: Some(\"" + quoted + "\"), moved: [\"NR0000.depth6\", \"NR0000.depth6.bak\"] }");
  EXPECT_EQ(old_save_note(r->backup, ""), " The old one is in " + path_text(*r->backup) + ".");
}

TEST_F(StartOver, BackupFolderInTheSameSecondGetsASuffix) {
  for (int tries = 0; tries < 5; ++tries) {
    std::string stamp = now_time_stamp();
    fs::create_directories(backups / std::to_string(ACCOUNT_A) / stamp);
    fs::create_directories(backups / std::to_string(ACCOUNT_A) / (stamp + "-2"));
    fs::path d = start_over_backup_dir(backups, a);
    if (now_time_stamp() != stamp) continue;  // the second turned over meanwhile
    EXPECT_EQ(d, backups / std::to_string(ACCOUNT_A) / (stamp + "-3"));
    return;
  }
  FAIL() << "the clock kept turning over";
}

// Fails the k-th file operation and checks that the folder is exactly as before; counts
// up until the start over goes through.
TEST_F(StartOver, EveryFailedStepPutsEveryFileBack) {
  bool finished = false;
  for (int k = 1; k < 60 && !finished; ++k) {
    for (auto& e : fs::directory_iterator(a)) fs::remove_all(e.path());
    fs::remove_all(backups);
    put(a / "NR0000.sl2", save(1));
    put(a / "NR0000.orv", save(2));
    put(a / "NR0000.orv.bak", save(3));
    put(a / "NR0000.depth6", save(4));
    int count = 0;
    save_ops::set_fault_hook([&](std::string_view, const fs::path&) -> std::optional<std::string> {
      return ++count == k ? std::optional<std::string>("injected") : std::nullopt;
    });
    auto r = start_over(a, backups);
    save_ops::set_fault_hook({});
    if (r) {
      finished = true;
      EXPECT_EQ(get(a / "NR0000.orv"), save(1));
      EXPECT_EQ(r->moved, (std::vector<std::string>{"NR0000.orv", "NR0000.orv.bak", "NR0000.depth6"}));
      continue;
    }
    EXPECT_EQ(r.error().find("nothing was changed: "), r.error().rfind("the backup failed", 0) == 0 ? 22u : 0u)
        << r.error();
    EXPECT_EQ(names_in(a), (std::vector<std::string>{"NR0000.depth6", "NR0000.orv", "NR0000.orv.bak", "NR0000.sl2"}))
        << "step " << k << ": " << r.error();
    EXPECT_EQ(get(a / "NR0000.orv"), save(2)) << "step " << k;
    EXPECT_EQ(get(a / "NR0000.orv.bak"), save(3)) << "step " << k;
    EXPECT_EQ(get(a / "NR0000.depth6"), save(4)) << "step " << k;
  }
  EXPECT_TRUE(finished);
}

TEST_F(StartOver, ARenameBlockedByAFolderRollsBack) {
  put(a / "NR0000.sl2", save(1));
  put(a / "NR0000.orv", save(2));
  put(a / "NR0000.depth6", save(4));
  fs::create_directories(a / "NR0000.depth6.startover-old" / "in-use");
  auto r = start_over(a, backups);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("nothing was changed: NR0000.depth6: ", 0), 0u) << r.error();
  EXPECT_EQ(names_in(a),
            (std::vector<std::string>{"NR0000.depth6", "NR0000.depth6.startover-old", "NR0000.orv", "NR0000.sl2"}));
  EXPECT_EQ(get(a / "NR0000.orv"), save(2));
  EXPECT_FALSE(fs::exists(a / MIGRATED_MARKER));
  // The backup folder stays.
  ASSERT_TRUE(fs::exists(backups / std::to_string(ACCOUNT_A)));
}

TEST_F(StartOver, AMarkerThatWasThereStays) {
  put(a / "NR0000.sl2", save(1));
  put(a / "NR0000.orv", save(2));
  put(a / MIGRATED_MARKER, {});
  save_ops::set_fault_hook([&](std::string_view op, const fs::path& p) -> std::optional<std::string> {
    if (op == "rename" && p.filename() == "NR0000.orv.startover-new") return "busy";
    return std::nullopt;
  });
  auto r = start_over(a, backups);
  save_ops::set_fault_hook({});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "nothing was changed: busy");
  EXPECT_EQ(names_in(a), (std::vector<std::string>{"NR0000.orv", "NR0000.sl2", MIGRATED_MARKER}));
}

TEST_F(StartOver, PrepareChoosesTheLoggedInAccountElseTheNewest) {
  auto none = prepare_start_over(false);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "No vanilla save (NR0000.sl2) was found on this PC to start from.");
  EXPECT_EQ(prepare_start_over(true).error(), "Close the game first: its save is in use.");

  fs::path b = env.account(std::to_string(ACCOUNT_B));
  put(a / "NR0000.sl2", save(1));
  put(b / "NR0000.sl2", save(1));
  fs::last_write_time(a / "NR0000.sl2", fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::create_directories(env.account("76561198000000001"));  // no vanilla save
  auto p = prepare_start_over(false);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->candidates.size(), 2u);
  EXPECT_EQ(p->candidates[0].folder, a);
  EXPECT_EQ(p->chosen, 1u);  // nobody logged in: the newest
  env.log_in(test::account_id_of(ACCOUNT_A));
  auto q = prepare_start_over(false);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->chosen, 0u);
  EXPECT_TRUE(q->candidates[0].logged_in);
  EXPECT_FALSE(q->candidates[1].logged_in);
}

TEST_F(StartOver, BackUpSavesCopiesEveryAccountsModSaves) {
  fs::path b = env.account(std::to_string(ACCOUNT_B));
  put(a / "NR0000.orv", save(1));
  put(b / "NR0000.orv", save(2));
  put(b / "NR0000.depth6", save(3));
  fs::path install = env.dir() / "install";
  auto note = back_up_saves(install, "NR0000.orv");
  EXPECT_EQ(note, (StatusNote{"Backed up 3 save(s) to " + path_text(install / "save-backups"), note_colour::success}));
  auto in_b = names_in(install / "save-backups" / std::to_string(ACCOUNT_B));
  ASSERT_EQ(in_b.size(), 2u);
  EXPECT_EQ(in_b[0].rfind("NR0000.depth6.", 0), 0u);
  EXPECT_EQ(in_b[1].rfind("NR0000.orv.", 0), 0u);
  EXPECT_EQ(names_in(install / "save-backups" / std::to_string(ACCOUNT_A)).size(), 1u);
}

// A link planted under a name the start over makes or removes reaches nothing outside: a
// link in the way of the backup folder stops it before anything changed, a link under one
// of the working names in the account folder is replaced or removed as a name.
TEST_F(StartOver, APlantedLinkReachesNothingOutside) {
  const std::string account = std::to_string(ACCOUNT_A);
  struct Case {
    const char* name;
    fs::path at;
    test::LinkTo to;
    bool done;
  };
  const std::string new_copy = std::string(DEFAULT_MOD_SAVE) + own::START_OVER_NEW_SUFFIX;
  const std::string new_tmp = new_copy + VERIFIED_COPY_SUFFIX;
  const Case cases[] = {
      {"the save-backups folder", backups, test::LinkTo::Folder, false},
      {"the account's backup folder", backups / account, test::LinkTo::Folder, false},
      {"the new copy", a / new_copy, test::LinkTo::File, true},
      {"the new copy's temporary name", a / new_tmp, test::LinkTo::File, true},
      {"the name the new copy is written under first", a / (new_tmp + std::string(platform::COPY_SUFFIX)),
       test::LinkTo::File, true},
      {"an old file's working name", a / (std::string("NR0000.depth6") + START_OVER_OLD_SUFFIX), test::LinkTo::File,
       true},
      {"the marker, to a file not there yet", a / MIGRATED_MARKER, test::LinkTo::Nothing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& e : fs::directory_iterator(a)) fs::remove_all(e.path());
    fs::remove_all(backups);
    test::OutsideFolder outside(env.dir() / "outside");
    put(a / "NR0000.sl2", save(1));
    put(a / "NR0000.orv", save(2));
    put(a / "NR0000.depth6", save(4));
    if (!outside.plant(c.at, c.to)) GTEST_SKIP() << "no links here";
    auto r = start_over(a, backups);
    EXPECT_EQ(outside.contents(), test::OutsideFolder::untouched());
    if (c.done) {
      EXPECT_EQ(names_in(a), (std::vector<std::string>{"NR0000.orv", "NR0000.sl2", MIGRATED_MARKER}));
      EXPECT_EQ(get(a / "NR0000.orv"), save(1));
      if (r && r->backup) EXPECT_EQ(get(*r->backup / "NR0000.orv"), save(2));
      else ADD_FAILURE() << (r ? "no backup" : r.error());
    } else {
      EXPECT_EQ(names_in(a), (std::vector<std::string>{"NR0000.depth6", "NR0000.orv", "NR0000.sl2"}));
      EXPECT_EQ(get(a / "NR0000.orv"), save(2));
      if (!r) EXPECT_EQ(r.error().rfind("making the backup folder ", 0), 0u) << r.error();
      else ADD_FAILURE() << "started over through the link";
    }
    fs::remove_all(env.dir() / "outside");
  }
}

// The same for the save-backups folder that Back up save fills.
TEST_F(StartOver, BackUpSavesThroughAPlantedLinkReachesNothingOutside) {
  const fs::path install = env.dir() / "install";
  for (const fs::path& at : {install / SAVE_BACKUPS, install / SAVE_BACKUPS / std::to_string(ACCOUNT_A)}) {
    SCOPED_TRACE(path_text(at));
    fs::remove_all(install);
    test::OutsideFolder outside(env.dir() / "outside");
    put(a / "NR0000.orv", save(1));
    if (!outside.plant(at, test::LinkTo::Folder)) GTEST_SKIP() << "no links here";
    auto note = back_up_saves(install, "NR0000.orv");
    EXPECT_EQ(outside.contents(), test::OutsideFolder::untouched());
    EXPECT_EQ(note.colour, note_colour::error) << note.text;
    fs::remove_all(env.dir() / "outside");
  }
}

}  // namespace
}  // namespace orv

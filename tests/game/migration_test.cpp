#include "game/migration.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <system_error>

#include <gtest/gtest.h>

#include "game/game_env.h"
#include "game/planted_link.h"
#include "game/save_folders.h"
#include "game/save_ops.h"
#include "game/saves.h"
#include "platform/fs_ops.h"

namespace orv {
namespace {

using test::ACCOUNT_A;
using test::ACCOUNT_B;
using Bytes = std::vector<std::uint8_t>;

class Migration : public ::testing::Test {
 protected:
  void SetUp() override {
    a = env.account(std::to_string(ACCOUNT_A));
    fs::create_directories(a);
    env.log_in(test::account_id_of(ACCOUNT_A), 0);
  }
  // A sound save of the account; `version` makes saves differ.
  Bytes save(std::uint32_t version, std::uint64_t owner = ACCOUNT_A) { return test::sound_save(owner, version); }
  Bytes damaged() {
    Bytes b = save(99);
    b[b.size() - 20] ^= 0xFF;  // breaks the last entry's checksum
    return b;
  }
  void put(const fs::path& p, const Bytes& b) { test::write_bytes(p, b); }
  Bytes get(const fs::path& p) { return test::read_bytes(p); }
  void age(const fs::path& p, int seconds_ago) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
  }
  std::vector<std::string> names_in(const fs::path& dir) { return test::sorted_names_in(dir); }

  test::GameEnv env;
  fs::path a;
};

TEST_F(Migration, FreshFolderCopiesTheVanillaSaveOnce) {
  put(a / "NR0000.sl2", save(1));
  auto r = migrate_saves("NR0000.orv", std::nullopt);
  EXPECT_EQ(r.notes, std::vector<std::string>{"copied your vanilla save to NR0000.orv"});
  EXPECT_FALSE(r.problem);
  EXPECT_EQ(get(a / "NR0000.orv"), save(1));
  EXPECT_FALSE(fs::exists(a / MIGRATED_MARKER));
  auto again = migrate_saves("NR0000.orv", std::nullopt);
  EXPECT_TRUE(again.notes.empty());
  EXPECT_FALSE(again.problem);
}

TEST_F(Migration, NothingToStartFromIsNoProblem) {
  auto r = migrate_saves("NR0000.orv", std::nullopt);
  EXPECT_TRUE(r.notes.empty());
  EXPECT_FALSE(r.problem);
  EXPECT_EQ(names_in(a), std::vector<std::string>{});
}

TEST_F(Migration, MissingModSaveIsFilledFromAnotherModSave) {
  put(a / "NR0000.orv", save(2));
  put(a / "NR0000.orv.bak", save(3));
  auto r = migrate_saves("NR0000.depth6", std::nullopt);
  EXPECT_EQ(r.notes, std::vector<std::string>{"moved your progress to NR0000.depth6; NR0000.orv is kept"});
  EXPECT_EQ(get(a / "NR0000.depth6"), save(2));
  EXPECT_EQ(get(a / "NR0000.depth6.bak"), save(3));
  EXPECT_TRUE(fs::exists(a / MIGRATED_MARKER));
  EXPECT_EQ(get(a / "NR0000.orv"), save(2));
}

TEST_F(Migration, ABrokenOtherSaveFallsBackToItsBak) {
  put(a / "NR0000.orv", damaged());
  put(a / "NR0000.orv.bak", save(3));
  auto r = migrate_saves("NR0000.depth6", std::nullopt);
  EXPECT_EQ(r.notes, std::vector<std::string>{"moved your progress to NR0000.depth6; NR0000.orv.bak is kept"});
  EXPECT_EQ(get(a / "NR0000.depth6"), save(3));
  EXPECT_FALSE(fs::exists(a / "NR0000.depth6.bak"));
}

TEST_F(Migration, NoUsableOtherSaveIsTheLoggedInAccountsProblem) {
  put(a / "NR0000.orv", damaged());
  auto r = migrate_saves("NR0000.depth6", std::nullopt);
  EXPECT_TRUE(r.notes.empty());
  ASSERT_TRUE(r.problem);
  EXPECT_EQ(r.problem->path, a / "NR0000.depth6");
  EXPECT_EQ(r.problem->why,
            "NR0000.orv can't be moved to NR0000.depth6: it is damaged: the checksum of USER_DATA011 doesn't match");
  EXPECT_FALSE(r.problem->bak_ok);
}

TEST_F(Migration, AnotherAccountsFailureLeavesNoTrace) {
  fs::path b = env.account(std::to_string(ACCOUNT_B));
  put(b / "NR0000.orv", damaged());
  auto r = migrate_saves("NR0000.depth6", std::nullopt);
  EXPECT_TRUE(r.notes.empty());
  EXPECT_FALSE(r.problem);
}

TEST_F(Migration, DefaultModSaveIsReplacedByADifferingOtherOnce) {
  put(a / "NR0000.orv", save(1));
  put(a / "NR0000.depth6", save(2));
  auto r = migrate_saves("NR0000.orv", std::nullopt);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].rfind("restored your progress from NR0000.depth6; the other copy is kept as "
                             "NR0000.orv.pre-migrate-",
                             0),
            0u)
      << r.notes[0];
  EXPECT_FALSE(r.problem);
  EXPECT_EQ(get(a / "NR0000.orv"), save(2));
  EXPECT_TRUE(fs::exists(a / MIGRATED_MARKER));
  std::string backup = r.notes[0].substr(r.notes[0].rfind(' ') + 1);
  EXPECT_EQ(get(a / backup), save(1));
  // With the marker there, a differing other save no longer replaces it.
  put(a / "NR0000.depth6", save(5));
  EXPECT_TRUE(migrate_saves("NR0000.orv", std::nullopt).notes.empty());
  EXPECT_EQ(get(a / "NR0000.orv"), save(2));
}

TEST_F(Migration, EqualOtherSaveOnlyWritesTheMarker) {
  put(a / "NR0000.orv", save(1));
  put(a / "NR0000.depth6", save(1));
  EXPECT_TRUE(migrate_saves("NR0000.orv", std::nullopt).notes.empty());
  EXPECT_TRUE(fs::exists(a / MIGRATED_MARKER));
}

TEST_F(Migration, CustomModSaveIsNeverReplaced) {
  put(a / "NR0000.cst", save(1));
  put(a / "NR0000.orv", save(2));
  auto r = migrate_saves("NR0000.cst", std::nullopt);
  EXPECT_TRUE(r.notes.empty());
  EXPECT_EQ(get(a / "NR0000.cst"), save(1));
}

TEST_F(Migration, NewerOfTwoOtherSavesIsUsed) {
  put(a / "NR0000.orv", save(1));
  put(a / "NR0000.depth6", save(2));
  age(a / "NR0000.orv", 10);
  age(a / "NR0000.depth6", 100);
  auto r = migrate_saves("NR0000.cst", std::nullopt);
  EXPECT_EQ(r.notes, std::vector<std::string>{"moved your progress to NR0000.cst; NR0000.orv is kept"});
  EXPECT_EQ(get(a / "NR0000.cst"), save(1));
  fs::remove(a / "NR0000.cst");
  age(a / "NR0000.orv", 1000);
  migrate_saves("NR0000.cst", std::nullopt);
  EXPECT_EQ(get(a / "NR0000.cst"), save(2));
}

TEST_F(Migration, LaunchSaveCheck) {
  put(a / "NR0000.orv", save(1));
  put(a / "NR0000.sl2", save(1));
  EXPECT_FALSE(migrate_saves("NR0000.orv", std::nullopt).problem);

  auto gone = migrate_saves("NR0000.orv", std::string("NR0000_gone.sl2"));
  ASSERT_TRUE(gone.problem);
  EXPECT_EQ(*gone.problem, (SaveProblem{a / "NR0000_gone.sl2", "that save file no longer exists", false}));

  put(a / "NR0000.orv", damaged());
  put(a / "NR0000.orv.bak", save(1));
  auto bad = migrate_saves("NR0000.orv", std::nullopt);
  ASSERT_TRUE(bad.problem);
  EXPECT_EQ(bad.problem->why, "it is damaged: the checksum of USER_DATA011 doesn't match");
  EXPECT_TRUE(bad.problem->bak_ok);

  // A save of another account picked as the override.
  put(a / "NR0000_b.sl2", save(1, ACCOUNT_B));
  auto other = migrate_saves("NR0000.orv", std::string("NR0000_b.sl2"));
  ASSERT_TRUE(other.problem);
  EXPECT_EQ(other.problem->why, "it belongs to another Steam account (\u20265678, this folder is \u2026123)");
  EXPECT_FALSE(other.problem->bak_ok);

  // A sound override whose path length is risky.
  std::string risky;
  for (std::size_t len = 11; len < 20 && risky.empty(); ++len) {
    std::string name = "NR0000" + std::string(len - 6, 'r');
    if (len != 14 && is_risky_save_path(a / name)) risky = name;
  }
  put(a / risky, save(1));
  auto r = migrate_saves("NR0000.orv", risky);
  ASSERT_TRUE(r.problem);
  EXPECT_EQ(r.problem->why, path_length_warning(a / risky));
}

TEST_F(Migration, NoLoggedInFolderReportsNoProblem) {
  fs::create_directories(env.account(std::to_string(ACCOUNT_B)));
  env.log_in(0);
  put(a / "NR0000.orv", damaged());
  EXPECT_FALSE(migrate_saves("NR0000.orv", std::nullopt).problem);
}

// Fails the k-th file operation of the replacement and checks that the folder still
// holds exactly the progress it had; counts up until the replacement goes through.
TEST_F(Migration, EveryFailedStepOfTheReplacementPutsTheSaveBack) {
  bool finished = false;
  for (int k = 1; k < 40 && !finished; ++k) {
    for (auto& e : fs::directory_iterator(a)) fs::remove_all(e.path());
    put(a / "NR0000.orv", save(1));
    put(a / "NR0000.orv.bak", save(11));
    put(a / "NR0000.depth6", save(2));
    put(a / "NR0000.depth6.bak", save(12));
    int count = 0;
    save_ops::set_fault_hook([&](std::string_view, const fs::path&) -> std::optional<std::string> {
      return ++count == k ? std::optional<std::string>("injected") : std::nullopt;
    });
    auto r = migrate_folder(a, "NR0000.orv");
    save_ops::set_fault_hook({});
    if (r.note) {
      finished = true;
      EXPECT_EQ(get(a / "NR0000.orv"), save(2));
      EXPECT_EQ(get(a / "NR0000.orv.bak"), save(12));
      continue;
    }
    ASSERT_TRUE(r.error) << k;
    EXPECT_EQ(get(a / "NR0000.orv"), save(1)) << "step " << k << ": " << *r.error;
    EXPECT_EQ(get(a / "NR0000.orv.bak"), save(11)) << "step " << k;
    EXPECT_EQ(get(a / "NR0000.depth6"), save(2)) << "step " << k;
    EXPECT_EQ(get(a / "NR0000.depth6.bak"), save(12)) << "step " << k;
    EXPECT_FALSE(fs::exists(a / MIGRATED_MARKER)) << "step " << k;
  }
  EXPECT_TRUE(finished);
}

TEST_F(Migration, RestoreFromBackup) {
  put(a / "NR0000.orv", damaged());
  put(a / "NR0000.orv.bak", damaged());
  auto refused = restore_from_backup(a / "NR0000.orv");
  EXPECT_EQ(refused, (StatusNote{"the backup won't do either: it is damaged: the checksum of "
                                 "USER_DATA011 doesn't match",
                                 note_colour::error}));
  EXPECT_EQ(names_in(a), (std::vector<std::string>{"NR0000.orv", "NR0000.orv.bak"}));

  put(a / "NR0000.orv.bak", save(4));
  auto ok = restore_from_backup(a / "NR0000.orv");
  EXPECT_EQ(ok.colour, note_colour::success);
  EXPECT_EQ(ok.text.rfind("Restored NR0000.orv from its backup. The damaged copy is kept as NR0000.orv.broken-", 0), 0u)
      << ok.text;
  EXPECT_EQ(get(a / "NR0000.orv"), save(4));
  std::string kept = ok.text.substr(ok.text.rfind(' ') + 1);
  EXPECT_EQ(get(a / kept), damaged());
}

TEST_F(Migration, EveryFailedStepOfRestoreFromBackupLeavesBothFiles) {
  bool finished = false;
  for (int k = 1; k < 20 && !finished; ++k) {
    for (auto& e : fs::directory_iterator(a)) fs::remove_all(e.path());
    put(a / "NR0000.orv", damaged());
    put(a / "NR0000.orv.bak", save(4));
    int count = 0;
    save_ops::set_fault_hook([&](std::string_view, const fs::path&) -> std::optional<std::string> {
      return ++count == k ? std::optional<std::string>("injected") : std::nullopt;
    });
    auto note = restore_from_backup(a / "NR0000.orv");
    save_ops::set_fault_hook({});
    EXPECT_EQ(get(a / "NR0000.orv.bak"), save(4)) << "step " << k;
    if (note.colour == note_colour::success) {
      finished = true;
      EXPECT_EQ(get(a / "NR0000.orv"), save(4));
    } else {
      EXPECT_EQ(get(a / "NR0000.orv"), damaged()) << "step " << k << ": " << note.text;
    }
  }
  EXPECT_TRUE(finished);
}

TEST_F(Migration, SaveCandidatesAndChoice) {
  put(a / "NR0000.sl2", save(1));
  put(a / "NR0000.orv", save(1));
  put(a / "NR0000.sl2.bak", save(1));
  auto p = list_save_candidates("NR0000.orv", std::nullopt, true);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->candidates, (std::vector<std::string>{"NR0000.orv", "NR0000.sl2"}));
  EXPECT_EQ(p->selected, 0u);
  ASSERT_TRUE(p->selected_check);
  EXPECT_TRUE(*p->selected_check);
  EXPECT_TRUE(p->skip_save_checks);
  auto q = list_save_candidates("NR0000.orv", std::string("nr0000.SL2"), false);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->selected, 1u);

  InstallState state;
  fs::path install = env.dir() / "install";
  fs::create_directories(install);
  EXPECT_EQ(apply_save_choice(state, install, std::string("NR0000.sl2"), true, "NR0000.orv"), std::nullopt);
  EXPECT_EQ(state.save_override, "NR0000.sl2");
  EXPECT_TRUE(state.skip_save_checks);
  EXPECT_EQ(load_install_state(install), state);
  EXPECT_EQ(apply_save_choice(state, install, std::nullopt, false, "NR0000.orv"), std::nullopt);  // cancel
  EXPECT_TRUE(state.skip_save_checks);
  EXPECT_EQ(apply_save_choice(state, install, std::string("nr0000.ORV"), true, "NR0000.orv"), std::nullopt);
  EXPECT_EQ(state.save_override, std::nullopt);
  EXPECT_EQ(load_install_state(install).save_override, std::nullopt);

  env.log_in(0);
  fs::create_directories(env.account(std::to_string(ACCOUNT_B)));
  auto none = list_save_candidates("NR0000.orv", std::nullopt, false);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Couldn't tell which Steam account you're using. Start Steam and try again.");
}

// Moving the progress of NR0000.depth6 writes NR0000.orv and its .bak through temporary
// names and makes the marker: a link planted under any of them reaches nothing outside.
TEST_F(Migration, APlantedLinkReachesNothingOutside) {
  struct Case {
    const char* name;
    std::string at;
    test::LinkTo to;
  };
  const Case cases[] = {
      {"the save copy's temporary name", std::string("NR0000.orv") + VERIFIED_COPY_SUFFIX, test::LinkTo::File},
      {"the backup copy's temporary name", std::string("NR0000.orv.bak") + VERIFIED_COPY_SUFFIX, test::LinkTo::File},
      {"the marker, to a file not there yet", MIGRATED_MARKER, test::LinkTo::Nothing},
      {"the marker", MIGRATED_MARKER, test::LinkTo::File},
      {"the marker's temporary name", std::string(MIGRATED_MARKER) + ".tmp", test::LinkTo::File},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& e : fs::directory_iterator(a)) fs::remove_all(e.path());
    test::OutsideFolder outside(env.dir() / "outside");
    put(a / "NR0000.depth6", save(2));
    put(a / "NR0000.depth6.bak", save(12));
    if (!outside.plant(a / c.at, c.to)) GTEST_SKIP() << "no links here";
    auto r = migrate_folder(a, "NR0000.orv");
    EXPECT_EQ(outside.contents(), test::OutsideFolder::untouched());
    EXPECT_EQ(r.note, "moved your progress to NR0000.orv; NR0000.depth6 is kept") << r.error.value_or("");
    EXPECT_EQ(get(a / "NR0000.orv"), save(2));
    EXPECT_EQ(get(a / "NR0000.orv.bak"), save(12));
    fs::remove_all(env.dir() / "outside");
  }
}

// A mod save that is a link to a file elsewhere is not copied from.
TEST_F(Migration, ASaveThatIsALinkIsNotCopiedFrom) {
  const fs::path elsewhere = env.dir() / "elsewhere" / "NR0000.depth6";
  put(elsewhere, save(2));
  std::error_code ec;
  fs::create_symlink(elsewhere, a / "NR0000.depth6", ec);
  if (ec) GTEST_SKIP() << "no links here";
  auto r = migrate_folder(a, "NR0000.orv");
  EXPECT_FALSE(r.note);
  // Read through the save folder, the link is no save at all.
  EXPECT_EQ(r.error.value_or(""), "NR0000.depth6 can't be moved to NR0000.orv: it can't be read: " +
                                      platform::os_error_text(std::error_code(ELOOP, std::system_category())));
  EXPECT_FALSE(fs::exists(fs::symlink_status(a / "NR0000.orv")));
  EXPECT_EQ(get(elsewhere), save(2));
}

}  // namespace
}  // namespace orv

#include "install/relocate.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "core/install_lock.h"
#include "install/move_record.h"
#include "install/path_rewrite.h"
#include "install/relocate_fixture.h"
#include "platform/file_tree.h"
#include "platform/self.h"
#include "support/player_choices.h"
#include "support/start_over_beside.h"

namespace orv {
namespace {

using test::full_tree;
using test::MoveWorld;
using test::read_bytes;
using test::write_bytes;

// The install's own entries as they stand in a folder, the texts that name the folder
// turned back into a placeholder so two places can be compared.
std::map<std::string, std::string> install_tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (auto& [k, v] : full_tree(dir)) {
    if (k == "notes.txt" || k == ".orvandel/lock" || k.rfind(".orvandel/staging", 0) == 0) continue;
    std::string text = v;
    const std::string folder = path_text(dir);
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<install>");
    out[k] = text;
  }
  return out;
}

class Relocate : public MoveWorld {
 protected:
  void SetUp() override {
    MoveWorld::SetUp();
    make_install();
    before = install_tree(install);
    progress = new_job_progress();
  }
  Result<RelocateOutcome> move(const fs::path& to, bool fresh = false, bool copy = false) {
    return relocate_install(config(), state, to, fresh, copy, progress, hooks());
  }
  // Nothing changed: the old install as it was, the settings file as it was.
  void expect_untouched(const std::string& settings_before) {
    EXPECT_EQ(install_tree(install), before);
    EXPECT_EQ(read_bytes(install / "notes.txt"), "the player's own");
    EXPECT_EQ(settings_text(), settings_before);
  }
  std::map<std::string, std::string> before;
  JobProgressRef progress;
};

TEST_F(Relocate, RenamesOnTheSameVolume) {
  const fs::path to = tmp / "games" / "Orvandel";
  auto r = move(to);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->new_dir, to);
  EXPECT_FALSE(r->warn);
  EXPECT_EQ(r->message, "Moved Orvandel to " + path_text(to) + ".");
  EXPECT_EQ(install_tree(to), before);
  // Only the player's file is left; the old folder itself stays because it is not empty.
  EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(configured_install(), to);
  EXPECT_EQ(read_bytes(to / "natives" / "b.ini"), "dir=" + path_text(to) + "\\natives\n");
  EXPECT_EQ(read_bytes(to / "orvandel.me3"), "profile = \"" + path_text(to / "mod") + "\"\n");
  // The download leftovers moved with .orvandel (a rename moves the folder whole).
  EXPECT_TRUE(fs::exists(to / ".orvandel" / "staging" / "core" / "x"));
}

TEST_F(Relocate, CopiesWhenAsked) {
  const fs::path to = tmp / "copied";
  fs::create_directories(to);
  write_bytes(to / "theirs.txt", "kept");
  auto r = move(to, false, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message, "Moved Orvandel to " + path_text(to) + ".");
  auto after = install_tree(to);
  after.erase("theirs.txt");
  auto expected = before;
  // A copy never carries the download leftovers.
  for (auto it = expected.begin(); it != expected.end();)
    it = it->first.rfind(".orvandel/staging", 0) == 0 ? expected.erase(it) : std::next(it);
  EXPECT_EQ(after, expected);
  EXPECT_FALSE(fs::exists(to / MOVE_STAGING_NAME));
  EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(configured_install(), to);
  const auto seen = progress->snapshot();
  EXPECT_EQ(seen.label, "Verifying copy");
  EXPECT_EQ(seen.done, seen.total);
}

TEST_F(Relocate, StartsFreshWithoutTouchingTheOldFiles) {
  const fs::path to = tmp / "fresh";
  auto r = move(to, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message,
            "Install location is now " + path_text(to) + ". The old files are still in " + path_text(install) + ".");
  EXPECT_EQ(install_tree(install), before);
  const InstallState fresh = load_install_state(to);
  EXPECT_TRUE(fresh.components.empty());
  EXPECT_EQ(fresh.crash_upload, true);
  EXPECT_TRUE(fresh.move_prompted);
  EXPECT_FALSE(fresh.logs_upload);
  EXPECT_FALSE(fresh.release);
  EXPECT_EQ(configured_install(), to);

  state.components.clear();
  const fs::path again = tmp / "fresh2";
  r = relocate_install(LauncherConfig{to, launcher_dir, "", "", true}, state, again, true, false, progress, hooks());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message, "Install location is now " + path_text(again) + ".");
}

// Starting fresh carries each choice into the new folder's state as it should: an answer the
// new folder has none of is taken from the install, a switch on in either stays on, and the
// answer about logs and the switched-off seeds stay as the new folder has them. Nothing of
// what is installed comes along.
TEST_F(Relocate, StartingFreshCarriesEachChoiceItsOwnWay) {
  enum Carry { TAKEN_WHERE_NONE, ON_IN_EITHER, THE_NEW_FOLDERS };
  const std::map<std::string, Carry> carry = {
      {"close_on_launch", TAKEN_WHERE_NONE}, {"crash_upload", TAKEN_WHERE_NONE}, {"crash_include_dump", ON_IN_EITHER},
      {"logs_upload", THE_NEW_FOLDERS},      {"move_prompted", ON_IN_EITHER},    {"save_override", TAKEN_WHERE_NONE},
      {"skip_save_checks", ON_IN_EITHER},    {"me3_keep_own", ON_IN_EITHER},     {"seeds_off", THE_NEW_FOLDERS},
  };
  int n = 0;
  for (const test::Choice& c : test::PLAYER_CHOICES) {
    ASSERT_EQ(carry.count(c.name), 1u) << c.name;
    const Carry how = carry.at(c.name);
    for (bool new_folder_has_one : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (new_folder_has_one ? ", the new folder has its own" : ""));
      const fs::path to = tmp / ("fresh" + std::to_string(n++));
      PlayerChoices there;
      if (new_folder_has_one) {
        InstallState theirs;
        theirs.choices() = there = test::choices_with(c.set_other);
        ASSERT_FALSE(save_install_state(theirs, to));
      }
      state.choices() = test::choices_with(c.set);
      fs::remove(launcher_dir / SETTINGS_FILE_NAME);  // the settings name the install again
      auto r = move(to, true);
      ASSERT_TRUE(r) << r.error();
      InstallState expected;
      const bool taken = how == ON_IN_EITHER || (how == TAKEN_WHERE_NONE && !new_folder_has_one);
      expected.choices() = taken ? state.choices() : there;
      EXPECT_EQ(serialize_install_state(load_install_state(to)), serialize_install_state(expected));
    }
  }
}

TEST_F(Relocate, AnotherWriterOfTheInstallStopsTheMove) {
  // Another move or uninstall from this launcher folder.
  {
    Result<InstallLock> mover = lock_launcher_folder(launcher_dir);
    ASSERT_TRUE(mover) << mover.error();
    auto r = move(tmp / "new", false, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), INSTALL_BUSY_TEXT);
    expect_untouched("<none>");
  }
  Result<InstallLock> other = lock_install(install);
  ASSERT_TRUE(other) << other.error();
  auto r = move(tmp / "new", false, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), INSTALL_BUSY_TEXT);
  expect_untouched("<none>");
  EXPECT_FALSE(fs::exists(tmp / "new"));
  // Released, the move goes ahead, in either mode, and the lock file never moves as a file.
  other->release();
  r = move(tmp / "new", false, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(fs::exists(tmp / "new" / ".orvandel" / "lock"));
  r = relocate_install(LauncherConfig{tmp / "new", launcher_dir, "", "", true}, state, tmp / "again", false, false,
                       progress, hooks());
  ASSERT_TRUE(r) << r.error();
}

// A start over beside a move, by renames or by a copy: refused with the busy text at every
// step until the settings name the new folder, and from then on done there, so no backup of
// an old mod save is ever lost with the old folder. One that read the settings before the
// move ended backs up into the install where it is now, and names that folder.
TEST_F(Relocate, AStartOverBesideTheMoveLosesNoSave) {
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "rename");
    const fs::path to = tmp / (copy ? "copied" : "renamed");
    test::StartOverBeside beside(tmp / "saves" / (copy ? "copy" : "rename") / "76561198000000123");
    bool committed = false;
    RelocateHooks h = hooks();
    h.at_step = [&](std::string_view step) {
      committed = committed || step == "committed";
      beside.try_at(step, config(), !committed);
    };
    auto r = relocate_install(config(), state, to, false, copy, progress, h);
    ASSERT_TRUE(r) << r.error();
    EXPECT_GT(beside.refused, 4);
    EXPECT_FALSE(beside.backups.empty());
    beside.expect_backups_kept();
    const std::size_t made = beside.backups.size();
    beside.try_at("after the move, with the settings read before it ended", config(), false);
    EXPECT_EQ(beside.backups.size(), made + 1);
    beside.expect_backups_kept();
    EXPECT_EQ(read_bytes(to / "save-backups" / "old.sl2"), "backup");
    EXPECT_FALSE(fs::exists(install / "save-backups"));
    // Back for the other mode.
    remove_path(launcher_dir / SETTINGS_FILE_NAME);
    remove_path(install);
    make_install();
  }
}

TEST_F(Relocate, ChecksBeforeAnythingChanges) {
  write_bytes(launcher_dir / SETTINGS_FILE_NAME, "install_dir = \"x\"\nbroken = [\n");
  const std::string settings = settings_text();
  auto r = move(tmp / "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind(path_text(launcher_dir / SETTINGS_FILE_NAME) + " is not valid TOML: ", 0), 0u) << r.error();
  expect_untouched(settings);
  EXPECT_FALSE(fs::exists(tmp / "new"));

  write_bytes(launcher_dir / SETTINGS_FILE_NAME, "");
  RelocateHooks h = hooks();
  h.game_running = [] { return true; };
  r = relocate_install(config(), state, tmp / "new", false, false, progress, h);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Close Nightreign before changing the install location.");

  fs::create_directories(tmp / "new" / "natives");
  r = move(tmp / "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), path_text(tmp / "new") + " already has natives.");
  r = move(install / "mod" / "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The new folder can't be inside the install's mod folder.");
  expect_untouched("");
}

TEST_F(Relocate, ALauncherFolderThatTakesNoFileStopsTheMove) {
  // A folder where the probe file should go makes its creation fail.
  fs::create_directories(launcher_write_probe(launcher_dir, platform::current_pid()));
  auto r = move(tmp / "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("the launcher's folder " + path_text(launcher_dir) + " is not writable: ", 0), 0u)
      << r.error();
  expect_untouched("<none>");
}

// The settings file cannot be replaced at the commit point: everything goes back.
TEST_F(Relocate, ASettingsFileThatCannotBeSavedPutsEverythingBack) {
  write_bytes(launcher_dir / SETTINGS_FILE_NAME, "# mine\n");
  fs::path blocker = launcher_dir / SETTINGS_FILE_NAME;
  blocker += ".tmp";
  fs::create_directories(blocker);  // the temporary name is taken by a folder
  for (bool copy : {false, true}) {
    const fs::path to = tmp / (copy ? "copy" : "rename");
    auto r = move(to, false, copy);
    ASSERT_FALSE(r) << copy;
    // In the system's own words.
    const std::string prefix =
        "could not save the new location in " + path_text(launcher_dir / SETTINGS_FILE_NAME) + ": ";
    ASSERT_EQ(r.error().rfind(prefix, 0), 0u) << r.error();
    // (The new file cannot take the temporary name: the system says it is taken.)
    if (!test::windows_build())
      EXPECT_EQ(r.error().substr(prefix.size()), std::error_code(EEXIST, std::system_category()).message());
    else EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
    // The rewritten texts are put back too, and the new folder made by the move is gone.
    expect_untouched("# mine\n");
    EXPECT_FALSE(fs::exists(to)) << copy;
  }
}

TEST_F(Relocate, AFailedRenameMovesEveryEarlierEntryBack) {
  // natives cannot be renamed (immutable here, a file in it held open on Windows); the
  // entries before it, .orvandel and mod, have already moved and must come back.
  test::Unmovable blocked(install / "natives");
  if (!blocked) GTEST_SKIP() << blocked.why();
  const fs::path to = tmp / "new";
  auto r = move(to);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Could not move natives: ", 0), 0u) << r.error();
  EXPECT_NE(r.error().find(" (is the game still running?)"), std::string::npos) << r.error();
  blocked.release();
  expect_untouched("<none>");
  EXPECT_FALSE(fs::exists(to));
}

// Renames stopped half-way whose undo cannot bring every entry back (the new folder was
// taken away meanwhile, with mod in it, and a file there stops the next rename): the record
// of the move stays, so the next start tries again, and once the folder is back that start
// puts everything in place.
TEST_F(Relocate, AnUndoThatCannotBringEveryEntryBackKeepsTheRecord) {
  const fs::path to = tmp / "new";
  const fs::path away = tmp / "taken-away";
  RelocateHooks h = hooks();
  h.at_step = [&](std::string_view step) {
    if (step != "moved mod") return;
    fs::rename(to, away);
    write_bytes(away / "natives", "in the way");
  };
  auto r = relocate_install(config(), state, to, false, false, progress, h);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Could not move natives: ", 0), 0u) << r.error();
  EXPECT_FALSE(fs::exists(install / "mod"));
  EXPECT_TRUE(fs::exists(move_record_path(launcher_dir)));
  EXPECT_EQ(settings_text(), "<none>");
  // Not yet: the next start says so and keeps the record.
  EXPECT_FALSE(settle_interrupted_move(launcher_dir));
  EXPECT_TRUE(fs::exists(move_record_path(launcher_dir)));

  fs::rename(away, to);
  fs::remove(to / "natives");
  auto settled = settle_interrupted_move(launcher_dir);
  ASSERT_TRUE(settled) << settled.error();
  ASSERT_TRUE(settled->has_value());
  EXPECT_FALSE((*settled)->finished);
  EXPECT_FALSE(fs::exists(move_record_path(launcher_dir)));
  expect_untouched("<none>");
  EXPECT_FALSE(fs::exists(to));
}

TEST_F(Relocate, AStagedFileChangedBeforeVerificationStopsTheCopy) {
  const test::CopyTarget target(tmp);
  RelocateHooks h = hooks();
  h.before_verify = [&] { write_bytes(target.dir / MOVE_STAGING_NAME / "mod" / "sub" / "c.txt", "C"); };
  auto r = relocate_install(config(), state, target.dir, false, target.copy, progress, h);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), path_text(fs::path("mod") / "sub" / "c.txt") + " did not copy correctly; nothing was moved.");
  expect_untouched("<none>");
  EXPECT_FALSE(fs::exists(target.dir));
}

TEST_F(Relocate, AFileThatCannotBeReadStopsTheCopy) {
  if (test::windows_build()) GTEST_SKIP() << "made with a Unix socket, which cannot be opened for reading";
  test::make_socket(install / "mod" / "sub" / "socket");
  before = install_tree(install);
  const test::CopyTarget target(tmp);
  auto r = relocate_install(config(), state, target.dir, false, target.copy, progress, hooks());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind(path_text(install / "mod" / "sub" / "socket") + ": ", 0), 0u) << r.error();
  expect_untouched("<none>");
  EXPECT_FALSE(fs::exists(target.dir));
}

TEST_F(Relocate, ATargetThatFillsUpStopsTheCopy) {
  // A small file system that runs out of room for new files half-way through the copy.
  test::MountedTmpfs small(tmp / "small", "size=300m,nr_inodes=8");
  if (!small) GTEST_SKIP() << small.why();
  auto r = relocate_install(config(), state, small.dir() / "Orvandel", false, false, progress, hooks());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind(path_text(small.dir() / "Orvandel" / MOVE_STAGING_NAME), 0), 0u) << "[" << r.error() << "]";
  expect_untouched("<none>");
  EXPECT_TRUE(fs::is_empty(small.dir()));
}

TEST_F(Relocate, TooLittleSpaceIsRefusedBeforeCopying) {
  // Exactly the install plus 256 MiB free goes ahead; one page less does not.
  std::uint64_t total = plan_relocation(install, tmp / "x", state, exe).total_bytes;
  const std::uint64_t page = 4096;
  const std::uint64_t need = (total + 268435456 + page - 1) / page * page;
  {
    test::MountedTmpfs tight(tmp / "tight", "size=" + std::to_string(need - page));
    if (!tight) GTEST_SKIP() << tight.why();
    auto r = relocate_install(config(), state, tight.dir() / "Orvandel", false, false, progress, hooks());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("Not enough space on the new drive: ", 0), 0u) << r.error();
    EXPECT_TRUE(fs::is_empty(tight.dir()));
  }
  // Pad the install so that its size plus 256 MiB fills whole pages exactly.
  write_bytes(install / "mod" / "pad.bin", std::string(need - 268435456 - total, 'p'));
  total = plan_relocation(install, tmp / "x", state, exe).total_bytes;
  ASSERT_EQ(total + 268435456, need);
  test::MountedTmpfs exact(tmp / "exact", "size=" + std::to_string(need));
  if (!exact) GTEST_SKIP() << exact.why();
  auto r = relocate_install(config(), state, exact.dir() / "Orvandel", false, false, progress, hooks());
  EXPECT_TRUE(r) << r.error();
}

TEST_F(Relocate, AnOldFileThatCannotBeDeletedLeavesASuccessWithAWarning) {
  test::Undeletable held(install / "mod" / "sub" / "c.txt");
  if (!held) GTEST_SKIP() << held.why();
  const test::CopyTarget target(tmp);
  auto r = relocate_install(config(), state, target.dir, false, target.copy, progress, hooks());
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->warn);
  EXPECT_EQ(r->message, "Moved to " + path_text(target.dir) + ", but couldn't remove the old mod (delete it by hand).");
  EXPECT_EQ(configured_install(), target.dir);
  held.release();
  remove_path(target.dir);
}

// A link inside mod points at a folder outside the install: the copy keeps it a link, and
// deleting the old entries deletes the link, never the folder behind it.
TEST_F(Relocate, DeletingTheOldEntriesNeverFollowsALink) {
  write_bytes(tmp / "outside" / "canary.txt", "canary");
  std::error_code ec;
  fs::create_directory_symlink(tmp / "outside", install / "mod" / "link", ec);
  if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
  const test::CopyTarget target(tmp);
  auto r = relocate_install(config(), state, target.dir, false, target.copy, progress, hooks());
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->warn) << r->message;
  EXPECT_EQ(read_bytes(tmp / "outside" / "canary.txt"), "canary");
  EXPECT_FALSE(fs::exists(fs::symlink_status(install / "mod")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target.dir / "mod" / "link")));
  EXPECT_EQ(fs::read_symlink(target.dir / "mod" / "link"), tmp / "outside");
  remove_path(target.dir);
}

TEST_F(Relocate, ACrossVolumeCopyMovesEverything) {
  const test::CopyTarget target(tmp);
  if (target.copy) GTEST_SKIP() << "no second volume here";
  auto r = relocate_install(config(), state, target.dir, false, false, progress, hooks());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(install_tree(target.dir), before);
  EXPECT_EQ(read_bytes(target.dir / "mod" / "a.dll"), std::string(3000, 'a'));
  EXPECT_EQ(configured_install(), target.dir);
  remove_path(target.dir);
}

// The install shares the launcher's folder: the folder itself stays (the launcher is in
// it), and its batch files are rewritten once, even into a folder inside it.
TEST_F(Relocate, FromTheLaunchersOwnFolder) {
  for (auto& e : fs::directory_iterator(install)) fs::rename(e.path(), launcher_dir / e.path().filename());
  install = launcher_dir;
  write_bytes(launcher_dir / "start.bat", "cd \"" + path_text(launcher_dir / "mod") + "\"\r\n");
  const fs::path to = launcher_dir / "Orvandel";
  auto r = move(to);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(launcher_dir / "start.bat"), "cd \"" + path_text(to / "mod") + "\"\r\n");
  EXPECT_EQ(test::sorted_names_in(launcher_dir),
            (std::vector<std::string>{"Orvandel", "Orvandel.exe", "notes.txt", "orvandel-launcher.toml", "start.bat"}));
  EXPECT_TRUE(fs::exists(to / "mod" / "a.dll"));
  EXPECT_EQ(configured_install(), to);
}

// A target that really lies inside an entry, however it is written, is refused before
// anything is copied; the copy would otherwise succeed and the removal of the old entry
// take the new install with it.
TEST_F(Relocate, ATargetInsideAnEntryIsRefusedHoweverItIsSpelled) {
  std::vector<fs::path> targets = {install / "screens" / ".." / "mod" / "x",
                                   install / "natives" / ".." / "mod" / "deeper" / "x"};
  std::error_code ec;
  fs::create_directory_symlink(install / "mod", tmp / "link-to-mod", ec);
  if (!ec) {
    targets.push_back(tmp / "link-to-mod" / "x");
    // The system takes ".." after the link: this is a folder of the install that only the
    // link into mod leads to.
    if (!test::windows_build()) targets.push_back(tmp / "link-to-mod" / ".." / "x");
  }
  test::BindMount bound(install / "save-backups", tmp / "bound");
  if (bound) targets.push_back(tmp / "bound" / "x");
  if (test::windows_build()) {
    targets.push_back(install / "mod." / "x");
    targets.push_back(install / "SAVE~W3X" / "x");
  }
  test::MappedDrive drive(install);
  if (drive) targets.push_back(drive.path() / "natives" / "x");
  for (const fs::path& target : targets) {
    for (bool copy : {true, false}) {
      auto r = move(target, false, copy);
      ASSERT_FALSE(r) << target << " " << r->message;
      EXPECT_EQ(r.error().rfind("The new folder can't be inside the install's ", 0), 0u) << r.error();
      expect_untouched("<none>");
    }
  }
}

// The last guard before the old entries go: none of them is removed while it is, or
// holds, the new install.
TEST_F(Relocate, RemovingTheOldEntriesSparesOneThatHoldsTheNewInstall) {
  std::error_code ec;
  fs::create_directory_symlink(install / "mod", tmp / "link-to-mod", ec);
  if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
  write_bytes(install / "mod" / "new" / "mod" / "a.dll", "the new install");
  MovePlan plan;
  plan.install_dir = install;
  plan.target = tmp / "link-to-mod" / "new";
  plan.entries = {"mod", "natives"};
  EXPECT_TRUE(remove_old_entries(plan).empty());
  EXPECT_EQ(read_bytes(install / "mod" / "new" / "mod" / "a.dll"), "the new install");
  EXPECT_FALSE(fs::exists(install / "natives"));
}

// A move that is refused changes nothing on disk: no lock file, no state folder, nothing
// beside the launcher.
TEST_F(Relocate, ARefusedMoveWritesNothing) {
  const fs::path clash = tmp / "clash";
  write_bytes(clash / "mod" / "theirs", "x");
  remove_path(install / ".orvandel");  // an install without its state folder as well
  for (bool with_state_folder : {false, true}) {
    if (with_state_folder) {
      ASSERT_FALSE(save_install_state(state, install));
    }
    const auto install_before = full_tree(install);
    const auto launcher_before = full_tree(launcher_dir);
    for (const fs::path& target : {clash, install / "mod" / "x", install, fs::path("relative")}) {
      for (bool copy : {false, true}) {
        auto r = move(target, false, copy);
        ASSERT_FALSE(r) << target;
        EXPECT_EQ(full_tree(install), install_before) << target;
        EXPECT_EQ(full_tree(launcher_dir), launcher_before) << target;
      }
      if (target != clash) {  // starting fresh does not mind names already there
        auto fresh = move(target, true);
        ASSERT_FALSE(fresh) << target;
        EXPECT_EQ(full_tree(install), install_before) << target;
        EXPECT_EQ(full_tree(launcher_dir), launcher_before) << target;
      }
    }
  }
  // Once it went ahead, neither folder keeps a lock file: the old one is gone and the new
  // one never had one.
  auto r = move(tmp / "moved");
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(fs::exists(tmp / "moved" / ".orvandel" / "lock"));
  EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(test::sorted_names_in(launcher_dir), (std::vector<std::string>{"Orvandel.exe", SETTINGS_FILE_NAME}));
}

// One writer for the whole move: at every step of it, renames and settings save included,
// the old install's lock and the launcher folder's are held, and another move or an
// uninstall is turned away.
TEST_F(Relocate, NoOtherWriterAtAnyStepOfTheMove) {
  for (bool copy : {false, true}) {
    const fs::path to = tmp / (copy ? "copied" : "renamed");
    int steps = 0;
    RelocateHooks h = hooks();
    h.at_step = [&](std::string_view step) {
      ++steps;
      if (fs::exists(install_lock_path(install))) {
        EXPECT_FALSE(lock_install(install)) << step;
      }
      EXPECT_FALSE(lock_launcher_folder(launcher_dir)) << step;
      auto second = relocate_install(config(), state, tmp / "elsewhere", false, copy, progress, hooks());
      ASSERT_FALSE(second) << step;
      EXPECT_EQ(second.error(), INSTALL_BUSY_TEXT) << step;
      auto gone = uninstall(config(), state, false, false, progress, uninstall_hooks());
      ASSERT_FALSE(gone) << step;
      EXPECT_EQ(gone.error(), INSTALL_BUSY_TEXT) << step;
    };
    auto r = relocate_install(config(), state, to, false, copy, progress, h);
    ASSERT_TRUE(r) << r.error();
    EXPECT_GT(steps, 5) << copy;
    EXPECT_FALSE(fs::exists(tmp / "elsewhere"));
    EXPECT_FALSE(fs::exists(launcher_lock_path(launcher_dir)));
    // Back for the other mode.
    remove_path(launcher_dir / SETTINGS_FILE_NAME);
    for (auto& e : fs::directory_iterator(to)) fs::rename(e.path(), install / e.path().filename());
    remove_path(to);
  }
}

// The settings file names another folder than the one this run was started for (another
// launcher moved the install meanwhile): nothing happens to either.
TEST_F(Relocate, ASettingsFileNamingAnotherFolderStopsTheMove) {
  ASSERT_FALSE(save_install_location(launcher_dir, tmp / "moved-meanwhile"));
  const std::string settings = settings_text();
  auto r = move(tmp / "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The settings now name " + path_text(tmp / "moved-meanwhile") +
                           " as the install folder. Restart the launcher, then try again.");
  expect_untouched(settings);
  EXPECT_FALSE(fs::exists(tmp / "new"));
}

// Links left under the move's fixed names (the write probe, the temporary names of the
// settings file and of the move's record) are replaced as names, never written through.
TEST_F(Relocate, LinksUnderFixedNamesAreNeverWrittenThrough) {
  for (bool hard : {false, true}) {
    const fs::path canary = tmp / (hard ? "hard-canary" : "soft-canary");
    write_bytes(canary, "the player's");
    fs::path settings_tmp = launcher_dir / SETTINGS_FILE_NAME;
    settings_tmp += ".tmp";
    fs::path record_tmp = move_record_path(launcher_dir);
    record_tmp += ".tmp";
    std::error_code ec;
    for (const fs::path& name :
         {launcher_write_probe(launcher_dir, platform::current_pid()), settings_tmp, record_tmp}) {
      if (hard) fs::create_hard_link(canary, name, ec);
      else fs::create_symlink(canary, name, ec);
      if (ec) GTEST_SKIP() << "no links here: " << ec.message();
    }
    const fs::path to = tmp / (hard ? "hard" : "soft");
    auto r = move(to);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_bytes(canary), "the player's") << hard;
    EXPECT_EQ(configured_install(), to);
    install = to;
  }
}

// A top-level name of the longest kind, whose .new twin no file system could hold.
TEST_F(Relocate, TheLongestNamesMoveToo) {
  const std::string longest(253, 'n');
  state.components["core"].files[longest] = "00";
  write_bytes(install / longest, "long");
  for (bool copy : {false, true}) {
    const fs::path to = tmp / (copy ? "copied" : "renamed");
    auto r = relocate_install(LauncherConfig{install, launcher_dir, "", "", true}, state, to, false, copy, progress,
                              hooks());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_bytes(to / longest), "long");
    install = to;
  }
}

// Windows reads "mod." as mod and "Orvandel.exe " as the running launcher: the entries
// are the ones it reads them as.
TEST_F(Relocate, EntriesSpelledTheWayWindowsFoldsThem) {
  if (!test::windows_build()) GTEST_SKIP() << "names Windows folds";
  exe = install / "Orvandel.exe";
  write_bytes(exe, "the running launcher");
  state.components["core"].files["mod./x"] = "00";
  state.components["core"].files["Orvandel.exe "] = "00";
  auto r = move(tmp / "new");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(fs::exists(tmp / "new" / "mod" / "a.dll"));
  EXPECT_EQ(read_bytes(install / "Orvandel.exe"), "the running launcher");
  EXPECT_FALSE(fs::exists(tmp / "new" / "Orvandel.exe"));
}

// Stopped at any step (the window closed, the process killed), the same move run again
// ends with the whole install in the one folder the settings name, nothing left in
// staging, and the player's choices kept; so does the next start alone.
struct Stopped {};

TEST_F(Relocate, StoppedAtAnyStepTheSameMoveFinishes) {
  const InstallState original = state;
  for (bool copy : {false, true}) {
    const fs::path to = tmp / "games" / "Orvandel";
    auto reset = [&] {
      remove_path(tmp / "games");
      remove_path(install);
      remove_path(launcher_dir / SETTINGS_FILE_NAME);
      make_install();
      fs::create_directories(tmp / "games");
    };
    int steps = 0;
    {
      RelocateHooks h = hooks();
      h.at_step = [&](std::string_view) { ++steps; };
      reset();
      ASSERT_TRUE(relocate_install(config(), state, to, false, copy, progress, h));
    }
    for (bool rerun : {true, false}) {
      for (int stop = 1; stop <= steps; ++stop) {
        reset();
        const fs::path old_dir = install;
        RelocateHooks h = hooks();
        int seen = 0;
        h.at_step = [&](std::string_view) {
          if (++seen == stop) throw Stopped{};
        };
        EXPECT_THROW((void)relocate_install(config(), state, to, false, copy, progress, h), Stopped);
        // A new run: what was interrupted is settled first, then the settings are read.
        const std::optional<SettledMove> settled = finish_interrupted_move(launcher_dir);
        LauncherConfig now = resolve_config(launcher_dir, read_settings(launcher_dir));
        if (rerun) {
          // Finished by the start already, or moved by this run.
          if (!settled || !outcome_of_finished_move(*settled, to)) {
            auto r = relocate_install(now, load_install_state(now.install_dir), to, false, copy, progress, hooks());
            EXPECT_TRUE(r) << stop << ": " << r.error();
          } else {
            EXPECT_EQ(outcome_of_finished_move(*settled, to)->message, "Moved Orvandel to " + path_text(to) + ".");
          }
          now = resolve_config(launcher_dir, read_settings(launcher_dir));
          EXPECT_EQ(now.install_dir, to) << "stop " << stop << " copy " << copy;
        }
        const fs::path other = now.install_dir == to ? old_dir : to;
        install = now.install_dir;
        EXPECT_EQ(install_tree(install), before) << "stop " << stop << " copy " << copy << " rerun " << rerun;
        const InstallState kept = load_install_state(install);
        EXPECT_EQ(kept.crash_upload, original.crash_upload);
        EXPECT_EQ(kept.move_prompted, original.move_prompted);
        EXPECT_EQ(kept.components, original.components);
        std::vector<std::string> rest = fs::exists(other) ? test::sorted_names_in(other) : std::vector<std::string>{};
        std::erase(rest, "notes.txt");
        EXPECT_TRUE(rest.empty()) << "stop " << stop << ": " << ::testing::PrintToString(rest);
        EXPECT_FALSE(fs::exists(install / MOVE_STAGING_NAME));
        EXPECT_FALSE(fs::exists(move_record_path(launcher_dir))) << stop;
        install = old_dir;
      }
    }
  }
}

// Killed at every rename and every removal of a name while the texts are rewritten after the
// commit, then run again, the move gives every text the new folder exactly once, even where the
// old folder's path is part of the new one's ("<old>.new", "<old> 2"), and leaves no temporary
// file. (A kill is the process ending at once, in a copy of this one made for it.)
TEST_F(Relocate, KilledAtEachStepOfTheRewriteEachTextNamesTheNewFolderOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "the kill is made in a forked copy of the test";
#else
  const fs::path old_dir = install;
  fs::path to;
  auto reset = [&] {
    remove_path(to);
    remove_path(old_dir);
    remove_path(launcher_dir / SETTINGS_FILE_NAME);
    remove_path(move_record_path(launcher_dir));
    make_install();
    write_bytes(launcher_dir / "start.bat", "cd " + path_text(old_dir) + "\r\n");
    write_bytes(old_dir / "play.cmd", "cd \"" + path_text(old_dir / "mod") + "\"\r\n");
  };
  // The gateway's renames and removals while the texts are rewritten: counted, or the process
  // ended at the one numbered `kill_at`.
  struct Rewrite {
    bool on = false;
    int seen = 0;
    int kill_at = 0;
  };
  auto watched = [](Rewrite& w, RelocateHooks h) {
    h.at_step = [&w](std::string_view step) {
      if (step == "committed") w.on = true;
      if (step == "rewritten") {
        w.on = false;
        if (++w.seen == w.kill_at) ::_exit(0);
      }
    };
    platform::watch_tree_steps([&w](platform::TreeStep step, const fs::path&) {
      if (!w.on || step == platform::TreeStep::Flush) return;
      if (++w.seen == w.kill_at) ::_exit(0);
    });
    return h;
  };
  for (bool copy : {false, true}) {
    to = old_dir;
    to += copy ? " 2" : ".new";
    Rewrite count;
    reset();
    ASSERT_TRUE(relocate_install(config(), state, to, false, copy, progress, watched(count, hooks())));
    platform::watch_tree_steps({});
    ASSERT_GT(count.seen, 6) << copy;
    for (int kill_at = 1; kill_at <= count.seen; ++kill_at) {
      const std::string where = std::string(copy ? "copy" : "rename") + ", killed at " + std::to_string(kill_at);
      reset();
      std::fflush(nullptr);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        Rewrite w;
        w.kill_at = kill_at;
        (void)relocate_install(config(), state, to, false, copy, progress, watched(w, hooks()));
        ::_exit(3);  // not killed
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << where;
      // The next run finishes the move.
      const std::optional<SettledMove> settled = finish_interrupted_move(launcher_dir);
      ASSERT_TRUE(settled && outcome_of_finished_move(*settled, to)) << where;
      EXPECT_EQ(resolve_config(launcher_dir, read_settings(launcher_dir)).install_dir, to) << where;
      EXPECT_EQ(read_bytes(to / "orvandel.me3"), "profile = \"" + path_text(to / "mod") + "\"\n") << where;
      EXPECT_EQ(read_bytes(to / "natives" / "b.ini"), "dir=" + path_text(to) + "\\natives\n") << where;
      EXPECT_EQ(read_bytes(launcher_dir / "start.bat"), "cd " + path_text(to) + "\r\n") << where;
      EXPECT_EQ(read_bytes(old_dir / "play.cmd"), "cd \"" + path_text(to / "mod") + "\"\r\n") << where;
      for (const fs::path& folder : {to, old_dir, launcher_dir})
        for (auto& [k, v] : full_tree(folder)) EXPECT_EQ(k.find(".orvandel-tmp"), std::string::npos) << where << k;
      EXPECT_FALSE(fs::exists(move_record_path(launcher_dir))) << where;
    }
  }
#endif
}

TEST_F(Relocate, RewritesTheThreeSpellingsAtABoundary) {
  const fs::path old_dir = "C:\\Games\\Orvandel";
  const fs::path new_dir = "D:\\Mods\\Orvandel";
  const std::string text =
      "a=C:\\\\Games\\\\Orvandel\\\\mod\nb=c:/games/orvandel\nc=C:\\Games\\Orvandel\\mod\n"
      "d=C:\\Games\\Orvandel2\ne=C:\\Games\\Orvandel_old\nf=C:\\GAMES\\ORVANDEL";
  EXPECT_EQ(rewrite_install_path(text, old_dir, new_dir),
            "a=D:\\\\Mods\\\\Orvandel\\\\mod\nb=D:/Mods/Orvandel\nc=D:\\Mods\\Orvandel\\mod\n"
            "d=C:\\Games\\Orvandel2\ne=C:\\Games\\Orvandel_old\nf=D:\\Mods\\Orvandel");
  EXPECT_EQ(rewrite_install_path("nothing here", old_dir, new_dir), std::nullopt);
  EXPECT_EQ(rewrite_install_path("C:\\Games\\Orvandel-x C:\\Games\\Orvandel\xC3\xA9", old_dir, new_dir), std::nullopt);
  EXPECT_EQ(rewrite_install_path("C:\\Games\\Orvandel.", "C:\\Games\\Orvandel\\", new_dir), "D:\\Mods\\Orvandel.");
  EXPECT_EQ(replace_separators("a\\b/c", "\\\\"), "a\\\\b\\\\c");
}

TEST_F(Relocate, RewritesOnlySmallTextFilesOfTheInstall) {
  const std::string big(2 * 1048576, ' ');
  write_bytes(install / "natives" / "big.toml", path_text(install) + big);
  write_bytes(install / "natives" / "edge.ini",
              path_text(install) + std::string(1048576 - path_text(install).size(), ' '));
  write_bytes(install / "mod" / "readme.txt", path_text(install));
  write_bytes(install / "natives" / "bad.ini", path_text(install) + "\xff");
  state.components["core"].files["natives/big.toml"] = "00";
  write_bytes(launcher_dir / "start.bat", "cd " + path_text(install) + "\r\n");
  write_bytes(launcher_dir / "start.sh", "cd " + path_text(install) + "\n");
  write_bytes(install / "play.CMD", "cd " + path_text(install) + "\r\n");
  const fs::path to = tmp / "new";
  auto r = move(to);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(to / "natives" / "big.toml"), path_text(install) + big);
  EXPECT_EQ(read_bytes(to / "natives" / "edge.ini").substr(0, path_text(to).size()), path_text(to));
  EXPECT_EQ(read_bytes(to / "mod" / "readme.txt"), path_text(install));
  EXPECT_EQ(read_bytes(to / "natives" / "bad.ini"), path_text(install) + "\xff");
  EXPECT_EQ(read_bytes(launcher_dir / "start.bat"), "cd " + path_text(to) + "\r\n");
  EXPECT_EQ(read_bytes(launcher_dir / "start.sh"), "cd " + path_text(install) + "\n");
  EXPECT_EQ(read_bytes(install / "play.CMD"), "cd " + path_text(to) + "\r\n");
  // No temporary file is left beside a rewritten one.
  for (auto& [k, v] : full_tree(to)) EXPECT_EQ(k.find(".orvandel-tmp"), std::string::npos) << k;
  for (auto& [k, v] : full_tree(launcher_dir)) EXPECT_EQ(k.find(".orvandel-tmp"), std::string::npos) << k;
}

}  // namespace
}  // namespace orv

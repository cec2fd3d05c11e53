#include "install/uninstall.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/install_lock.h"
#include "core/process_list.h"
#include "install/relocate_fixture.h"
#include "platform/child_process.h"
#include "support/build_paths.h"
#include "support/planted_link.h"
#include "support/player_choices.h"
#include "support/start_over_beside.h"

namespace orv {
namespace {

using test::MoveWorld;
using test::read_bytes;
using test::write_bytes;

class Uninstall : public MoveWorld {
 protected:
  void SetUp() override {
    MoveWorld::SetUp();
    make_install();
    data = local / "Orvandel";
    write_bytes(data / "me3-output.log", "log");
    write_bytes(data / "crash-reports" / "a.dmp", "dump");
    write_bytes(launcher_dir / SETTINGS_FILE_NAME, "# mine\n");
    ASSERT_FALSE(save_install_location(launcher_dir, install));
    settings = settings_text();
    progress = new_job_progress();
  }
  // The install moved within the test: the settings name it where it is now.
  void settle_at(const fs::path& dir) {
    install = dir;
    ASSERT_FALSE(save_install_location(launcher_dir, install));
    settings = settings_text();
  }
  Result<UninstallOutcome> run(bool purge, bool remove_launcher) {
    UninstallHooks h = uninstall_hooks();
    h.remove_launcher_later = [this](const std::vector<fs::path>& files) {
      scheduled = files;
      return schedule_ok;
    };
    return uninstall(config(), state, purge, remove_launcher, progress, h);
  }
  fs::path data;
  std::string settings;
  JobProgressRef progress;
  std::vector<fs::path> scheduled;
  bool schedule_ok = true;
};

TEST_F(Uninstall, EntriesInRemovalOrder) {
  EXPECT_EQ(uninstall_entries(install, state, exe),
            (std::vector<std::string>{"mod", "natives", "orvandel.me3", ".orvandel"}));
  // Nothing installed: only the state folder goes, whatever else is there.
  EXPECT_EQ(uninstall_entries(install, InstallState{}, exe), (std::vector<std::string>{".orvandel"}));
  const UninstallPrompt p = prepare_uninstall_prompt(install, state, exe);
  EXPECT_EQ(p.install_dir, install);
  EXPECT_EQ(p.entries, uninstall_entries(install, state, exe));
  EXPECT_EQ(p.size, install_size(install, p.entries));
  EXPECT_TRUE(p.backups_present);
  EXPECT_FALSE(p.purge_backups);
  EXPECT_TRUE(p.remove_launcher);
}

// An uninstall that keeps the launcher writes a state holding the player's choices alone, every
// one of them but the answer about debug logs, which is asked again.
TEST_F(Uninstall, KeepingTheLauncherKeepsEveryChoiceButTheAnswerAboutLogs) {
  for (const test::Choice& c : test::PLAYER_CHOICES) {
    SCOPED_TRACE(c.name);
    make_install();
    state.choices() = test::choices_with(c.set);
    ASSERT_FALSE(save_install_state(state, install));
    auto r = run(false, false);
    ASSERT_TRUE(r) << r.error();
    InstallState expected;
    if (std::string(c.name) != "logs_upload") expected.choices() = state.choices();
    EXPECT_EQ(serialize_install_state(load_install_state(install)), serialize_install_state(expected));
  }
}

TEST_F(Uninstall, KeepingTheLauncherKeepsTheChoices) {
  state.seeds_off = {3};
  auto r = run(false, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message,
            "Orvandel was removed. Your save backups are still in " + path_text(install / "save-backups") + ".");
  EXPECT_FALSE(r->warn);
  EXPECT_FALSE(r->close);
  EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{".orvandel", "notes.txt", "save-backups"}));
  const InstallState kept = load_install_state(install);
  EXPECT_TRUE(kept.components.empty());
  EXPECT_EQ(kept.crash_upload, true);
  EXPECT_FALSE(kept.logs_upload);  // asked again at the next start
  EXPECT_FALSE(kept.release);
  EXPECT_FALSE(kept.profile);
  EXPECT_TRUE(kept.move_prompted);
  EXPECT_EQ(kept.seeds_off, (std::vector<std::uint8_t>{3}));
  EXPECT_FALSE(fs::exists(data));
  EXPECT_EQ(settings_text(), settings);
  EXPECT_TRUE(scheduled.empty());
  EXPECT_EQ(progress->snapshot().label, "Removing Orvandel");
}

TEST_F(Uninstall, RemovingTheLauncherSchedulesItsDeletion) {
  auto r = run(true, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message, "Orvandel was removed.");
  EXPECT_TRUE(r->close);
  EXPECT_FALSE(r->warn);
  EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(settings_text(), "<none>");
  EXPECT_EQ(scheduled,
            (std::vector<fs::path>{exe, launcher_dir / "Orvandel.exe.old", launcher_dir / "fonts-license.txt",
                                   launcher_dir / "orvandel-window.so"}));

  // No other file: the install folder itself goes too.
  fs::remove(install / "notes.txt");
  make_install();
  fs::remove(install / "notes.txt");
  schedule_ok = false;
  r = run(false, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->warn);
  EXPECT_FALSE(r->close);
  EXPECT_EQ(r->message, "The mod was removed, but delete the launcher by hand. Your save backups are still in " +
                            path_text(install / "save-backups") + ".");
}

// Removing the launcher ends the after-game copies started from its executable, which would keep
// it in use; any other process of it leaves the launcher to be deleted by hand, and a program
// elsewhere that only shares its name and arguments is left alone.
TEST_F(Uninstall, RemovingTheLauncherEndsItsAfterGameCopies) {
  // The stand-ins live until they are ended.
  env.set("ORV_GAME_SLEEP_MS", "60000");
  fs::remove(exe);
  fs::copy_file(test::fixture_program("game_standin"), exe);
  const fs::path elsewhere = tmp / "elsewhere" / exe.filename();
  fs::create_directories(elsewhere.parent_path());
  fs::copy_file(test::fixture_program("game_standin"), elsewhere);
  struct Case {
    const char* name;
    fs::path program;
    std::vector<std::string> args;
    bool ended;         // the uninstall ends it
    bool still_in_use;  // the launcher stays for the player to delete
  };
  const Case cases[] = {
      {"an after-game copy", exe, {"--after-game"}, true, false},
      {"a copy with other arguments", exe, {"--after-game", "--demo"}, false, true},
      {"a copy without arguments", exe, {}, false, true},
      {"another program of that name", elsewhere, {"--after-game"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_install();
    scheduled.clear();
    platform::ChildOptions o;
    o.program = c.program;
    o.args = c.args;
    o.no_window = true;
    auto child = platform::spawn_child(o);
    ASSERT_TRUE(child) << child.error();
    // Started for real before the uninstall looks: the stand-in's image is in place.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (processes_of(c.program).empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto r = run(true, true);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(child->try_wait().has_value(), c.ended);
    if (c.still_in_use) {
      EXPECT_EQ(r->message, "The mod was removed, but delete the launcher by hand.");
      EXPECT_TRUE(r->warn);
      EXPECT_FALSE(r->close);
      EXPECT_TRUE(scheduled.empty());
    } else {
      EXPECT_EQ(r->message, "Orvandel was removed.");
      EXPECT_TRUE(r->close);
      EXPECT_EQ(scheduled, launcher_files(exe));
    }
    if (!c.ended) {
      EXPECT_TRUE(child->kill());
      child->wait();
    }
  }
}

TEST_F(Uninstall, TheInstallInTheLauncherFolderIsNeverRemovedItself) {
  const fs::path old_install = install;
  settle_at(launcher_dir);
  for (auto& e : fs::directory_iterator(old_install)) fs::rename(e.path(), install / e.path().filename());
  fs::remove(install / "save-backups" / "old.sl2");
  fs::remove(install / "save-backups");
  fs::remove(install / "notes.txt");
  auto r = run(false, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(fs::is_directory(launcher_dir));
  EXPECT_EQ(test::sorted_names_in(launcher_dir), (std::vector<std::string>{"Orvandel.exe"}));
}

TEST_F(Uninstall, AnEntryThatStaysKeepsTheStateAndTheRest) {
  test::Undeletable held(install / "mod" / "a.dll");
  if (!held) GTEST_SKIP() << held.why();
  auto r = run(false, true);
  held.release();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->warn);
  EXPECT_FALSE(r->close);
  EXPECT_EQ(r->message, "Couldn't remove mod in " + path_text(install) + ". Close anything using it and try again.");
  EXPECT_TRUE(fs::exists(install / ".orvandel" / "state.json"));
  EXPECT_FALSE(fs::exists(install / "natives"));
  EXPECT_TRUE(fs::exists(data / "me3-output.log"));
  EXPECT_EQ(settings_text(), settings);
  EXPECT_TRUE(scheduled.empty());
}

TEST_F(Uninstall, NothingInstalledLosesOnlyTheStateFolder) {
  fs::create_directories(install / "mod" / "mine");
  auto r = uninstall(config(), InstallState{}, false, false, progress, uninstall_hooks());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message.rfind("Orvandel was removed.", 0), 0u);
  EXPECT_TRUE(fs::exists(install / "mod" / "mine"));
  EXPECT_TRUE(fs::exists(install / "natives"));
}

TEST_F(Uninstall, AnotherWriterOfTheInstallStopsTheUninstall) {
  Result<InstallLock> other = lock_install(install);
  ASSERT_TRUE(other) << other.error();
  auto r = run(true, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), INSTALL_BUSY_TEXT);
  EXPECT_TRUE(fs::exists(install / "mod" / "a.dll"));
  other->release();
  r = run(true, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{"notes.txt"}));
}

TEST_F(Uninstall, RefusedWhileTheGameRuns) {
  UninstallHooks h = uninstall_hooks();
  h.game_running = [] { return true; };
  auto r = uninstall(config(), state, true, true, progress, h);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Close Nightreign before uninstalling.");
  EXPECT_TRUE(fs::exists(install / "mod" / "a.dll"));
  EXPECT_TRUE(fs::exists(data));
}

// Links inside the install that point outside it, in mod and in save-backups, and names
// in the state that would reach outside: nothing outside the install is touched.
TEST_F(Uninstall, NeverReachesOutsideTheInstall) {
  write_bytes(tmp / "outside" / "canary.txt", "canary");
  write_bytes(tmp / "x", "beside the install's parent");
  write_bytes(local / "Programs" / "x", "beside the install");
  std::error_code ec;
  fs::create_directory_symlink(tmp / "outside", install / "mod" / "link", ec);
  if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
  fs::create_directory_symlink(tmp / "outside", install / "save-backups" / "link");
  state.components["evil"].files = {{"C:/x", ""}, {"..\\..\\x", ""}, {"../x", ""}, {"/x", ""}};
  auto r = run(true, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(tmp / "outside" / "canary.txt"), "canary");
  EXPECT_EQ(read_bytes(tmp / "x"), "beside the install's parent");
  EXPECT_EQ(read_bytes(local / "Programs" / "x"), "beside the install");
  EXPECT_FALSE(fs::exists(fs::symlink_status(install / "mod")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(install / "save-backups")));
}

// A link planted under each fixed name the uninstall removes (the install's entries, an entry
// of its state folder, the data folder and one inside it, the settings file), to a file or a
// folder elsewhere, before the uninstall or (the state folder, whose lock it holds) while it
// runs: the link goes as a link, and what it leads to keeps all it holds.
TEST_F(Uninstall, ALinkUnderAFixedNameReachesNothingOutside) {
  struct Case {
    const char* name;
    fs::path at;
    bool to_folder;
    bool done;                   // the uninstall goes through (else it stops before removing anything)
    bool while_it_runs = false;  // planted after its first step, what was there moved aside
  };
  const Case cases[] = {
      {"mod, to a folder", install / "mod", true, true},
      {"natives, to a file", install / "natives", false, true},
      {"the profile, to a file", install / "orvandel.me3", false, true},
      {"save-backups, to a folder", install / "save-backups", true, true},
      {"the state folder's staging, to a folder", install / ".orvandel" / "staging", true, true},
      {"the state folder itself, to a folder", install / ".orvandel", true, false},
      {"the state folder swapped for a link while its lock is held", install / ".orvandel", true, true, true},
      {"the data folder, to a folder", data, true, true},
      {"the data folder's crash reports, to a folder", data / "crash-reports", true, true},
      {"the settings file, to a file", launcher_dir / SETTINGS_FILE_NAME, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir elsewhere;
    const test::Outside outside(elsewhere.path());
    remove_path(install);
    make_install();
    write_bytes(data / "crash-reports" / "a.dmp", "dump");
    write_bytes(launcher_dir / SETTINGS_FILE_NAME, settings);
    UninstallHooks h = uninstall_hooks();
    h.remove_launcher_later = [](const std::vector<fs::path>&) { return true; };
    if (!c.while_it_runs) {
      remove_path(c.at);
      if (std::error_code ec = outside.plant(c.at, c.to_folder)) GTEST_SKIP() << "no links here: " << ec.message();
    } else {
      h.at_step = [&, planted = false](std::string_view) mutable {
        if (std::exchange(planted, true)) return;
        fs::rename(c.at, install / "moved-away");
        ASSERT_FALSE(outside.plant(c.at, c.to_folder));
      };
    }
    auto r = uninstall(config(), state, true, true, progress, h);
    EXPECT_EQ(bool(r), c.done) << (r ? r->message : r.error());
    if (c.done) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.at)));
    }
    EXPECT_TRUE(outside.untouched());
    remove_path(c.at);
  }
}

TEST_F(Uninstall, TheDataFolderStaysWhenTheInstallLivesInIt) {
  const fs::path old_install = install;
  settle_at(data / "Orvandel");
  fs::create_directories(install);
  for (auto& e : fs::directory_iterator(old_install)) fs::rename(e.path(), install / e.path().filename());
  auto r = run(false, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(fs::exists(data / "me3-output.log"));
  EXPECT_TRUE(fs::exists(install / "save-backups" / "old.sl2"));
}

// Windows reads "save-backups." and the folder's short name as save-backups itself: an
// entry so named in the state never takes the backups with a plain uninstall.
TEST_F(Uninstall, OtherSpellingsOfTheBackupsFolderKeepIt) {
  state.components["core"].files["save-backups./a"] = "00";
  state.components["core"].files["SAVE~W3X/b"] = "00";
  state.components["core"].files["SAVE-B~1/c"] = "00";
  auto r = run(false, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(install / "save-backups" / "old.sl2"), "backup");
}

// A top-level name of the longest kind, whose .new twin no file system could hold.
TEST_F(Uninstall, TheLongestNamesGoToo) {
  const std::string longest(253, 'n');
  state.components["core"].files[longest] = "00";
  write_bytes(install / longest, "long");
  auto r = run(false, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->warn) << r->message;
  EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{"notes.txt", "save-backups"}));
}

// One writer to the end: the install's lock is held at every step until the lock file is
// all that is left of the state folder, and the launcher folder's lock throughout.
TEST_F(Uninstall, NoOtherWriterAtAnyStep) {
  for (bool remove_launcher : {false, true}) {
    int steps = 0;
    UninstallHooks h = uninstall_hooks();
    h.remove_launcher_later = [](const std::vector<fs::path>&) { return true; };
    h.at_step = [&](std::string_view step) {
      ++steps;
      if (fs::exists(install_lock_path(install))) {
        EXPECT_FALSE(lock_install(install)) << step;
      }
      EXPECT_FALSE(lock_launcher_folder(launcher_dir)) << step;
    };
    auto r = uninstall(config(), state, false, remove_launcher, progress, h);
    ASSERT_TRUE(r) << r.error();
    EXPECT_GE(steps, 4);
    make_install();
    if (remove_launcher) {
      settle_at(install);
    }
  }
}

// A start over beside an uninstall that removes the backups too: refused with the busy text at
// every step until the install's lock goes with its state folder, and done in what stays after
// that, so no backup of an old mod save is removed with the rest.
TEST_F(Uninstall, AStartOverBesideItLosesNoSave) {
  struct Case {
    const char* name;
    bool remove_launcher;
    bool state_folder;  // the install has one (the lock makes one where it has none)
  };
  const Case cases[] = {{"the launcher stays", false, true},
                        {"the launcher goes too", true, true},
                        {"an install without a state folder", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool remove_launcher = c.remove_launcher;
    if (!c.state_folder) remove_path(install / ".orvandel");
    test::StartOverBeside beside(tmp / "saves" / c.name / "76561198000000123");
    bool let_go = false;
    UninstallHooks h = uninstall_hooks();
    h.remove_launcher_later = [](const std::vector<fs::path>&) { return true; };
    h.at_step = [&](std::string_view step) {
      let_go = let_go || step == "state folder removed";
      beside.try_at(step, config(), !let_go);
    };
    auto r = uninstall(config(), state, true, remove_launcher, progress, h);
    ASSERT_TRUE(r) << r.error();
    EXPECT_GE(beside.refused, 3);
    EXPECT_FALSE(beside.backups.empty());
    beside.expect_backups_kept();
    make_install();
    if (remove_launcher) settle_at(install);
  }
}

// Stopped at any step, the same uninstall run again finishes it, and the player's choices
// are never lost when the launcher stays.
struct Stopped {};

TEST_F(Uninstall, StoppedAtAnyStepTheSameUninstallFinishes) {
  for (bool remove_launcher : {false, true}) {
    int steps = 0;
    UninstallHooks counting = uninstall_hooks();
    counting.remove_launcher_later = [](const std::vector<fs::path>&) { return true; };
    counting.at_step = [&](std::string_view) { ++steps; };
    ASSERT_TRUE(uninstall(config(), state, false, remove_launcher, progress, counting));
    for (int stop = 1; stop <= steps; ++stop) {
      remove_path(install);
      make_install();
      state.seeds_off = {4};
      ASSERT_FALSE(save_install_state(state, install));
      settle_at(install);
      UninstallHooks h = counting;
      int seen = 0;
      h.at_step = [&](std::string_view) {
        if (++seen == stop) throw Stopped{};
      };
      EXPECT_THROW((void)uninstall(config(), state, false, remove_launcher, progress, h), Stopped);
      if (!remove_launcher) {
        // Whenever it stopped, the choices are there.
        const InstallState now = load_install_state(install);
        EXPECT_EQ(now.crash_upload, true) << stop;
        EXPECT_EQ(now.seeds_off, (std::vector<std::uint8_t>{4})) << stop;
      }
      UninstallHooks plain = counting;
      plain.at_step = nullptr;
      auto r = uninstall(config(), load_install_state(install), false, remove_launcher, progress, plain);
      ASSERT_TRUE(r) << r.error();
      EXPECT_FALSE(r->warn) << stop << ": " << r->message;
      if (remove_launcher) {
        EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{"notes.txt", "save-backups"})) << stop;
        EXPECT_EQ(settings_text(), "<none>");
      } else {
        EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{".orvandel", "notes.txt", "save-backups"}))
            << stop;
        EXPECT_EQ(test::sorted_names_in(install / ".orvandel"), (std::vector<std::string>{"state.json"})) << stop;
        const InstallState kept = load_install_state(install);
        EXPECT_TRUE(kept.components.empty());
        EXPECT_EQ(kept.crash_upload, true) << stop;
        EXPECT_TRUE(kept.move_prompted) << stop;
        EXPECT_EQ(kept.seeds_off, (std::vector<std::uint8_t>{4})) << stop;
      }
    }
    remove_path(install);
    make_install();
    settle_at(install);
  }
}

}  // namespace
}  // namespace orv

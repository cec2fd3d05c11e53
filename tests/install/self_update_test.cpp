#include "install/self_update.h"

#include <set>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "core/own_names.h"
#include "install_helpers.h"
#include "platform/fs_ops.h"
#include "platform/self.h"
#include "support/planted_link.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv {
namespace {

using itest::read_bytes;
using itest::sha256_hex;
using itest::write_bytes;

// The launcher's own name for a copy under each of its old names; other names are its own.
TEST(SelfUpdateNames, TheLaunchersNameUnderItsOldNames) {
  struct Case {
    const char* running;
    const char* launcher;
  };
  const Case cases[] = {
      {"orvandel.exe", "orvandel.exe"},
      {"orvandel.exe.old", "orvandel.exe"},
      {"orvandel.exe.old-2", "orvandel.exe"},
      {"orvandel.exe.old-9", "orvandel.exe"},
      {"orvandel.old", "orvandel"},
      {"orvandel.exe.old-10", "orvandel.exe.old-10"},
      {".old", ".old"},
      {"My Launcher.exe", "My Launcher.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.running);
    EXPECT_EQ(launcher_file_name(c.running), c.launcher);
    EXPECT_EQ(launcher_exe_for(fs::path("dir") / c.running), fs::path("dir") / c.launcher);
  }
  EXPECT_EQ(launcher_download_record(fs::path("dir") / "orvandel.exe"),
            fs::path("dir") / "orvandel.exe.download.sha256");
}

TEST(SelfUpdateNames, DownloadAndNineOldNames) {
  fs::path exe = fs::path("dir") / "orvandel.exe";
  EXPECT_EQ(launcher_download_name(exe), fs::path("dir") / "orvandel.exe.download");
  std::vector<fs::path> old = old_exe_names(exe);
  ASSERT_EQ(old.size(), 9u);
  EXPECT_EQ(old[0], fs::path("dir") / "orvandel.exe.old");
  EXPECT_EQ(old[1], fs::path("dir") / "orvandel.exe.old-2");
  EXPECT_EQ(old[8], fs::path("dir") / "orvandel.exe.old-9");
}

// Files that "another process" keeps: they can be neither deleted nor renamed.
struct Busy {
  std::set<fs::path> held;
  std::set<fs::path> no_rename_to;  // renames onto these fail, as when an antivirus holds the name
  int failing_copies = 0;
  std::vector<std::chrono::milliseconds> sleeps;
  std::function<void(const fs::path& from)> after_rename;  // each rename that went through, by its source
};

FileError denied(const fs::path& path) {
  const std::error_code ec = platform::access_denied_error();
  return FileError{path, platform::os_error_text(ec), ec};
}

SelfUpdateOps busy_ops(Busy& b) {
  SelfUpdateOps ops = real_self_update_ops();
  const SelfUpdateOps real = real_self_update_ops();
  ops.remove = [&b, real](const platform::OwnedTree& t, const fs::path& p) -> MaybeFileError {
    if (b.held.count(t.path(p))) return denied(t.path(p));
    return real.remove(t, p);
  };
  ops.rename = [&b, real](const platform::OwnedTree& t, const fs::path& from, const fs::path& to) -> MaybeFileError {
    if (b.held.count(t.path(from)) || b.no_rename_to.count(t.path(to))) return denied(t.path(to));
    MaybeFileError e = real.rename(t, from, to);
    if (!e && b.after_rename) b.after_rename(t.path(from));
    return e;
  };
  ops.copy = [&b, real](const platform::OwnedTree& t, const fs::path& from, const fs::path& to) -> MaybeFileError {
    if (b.failing_copies > 0) {
      b.failing_copies--;
      return denied(t.path(to));
    }
    return real.copy(t, from, to);
  };
  ops.sleep = [&b](std::chrono::milliseconds d) { b.sleeps.push_back(d); };
  ops.holders = [](const fs::path&) { return std::vector<std::string>{}; };
  // The Windows way, on every build: the running launcher is moved aside first.
  ops.replace_in_place = false;
  return ops;
}

class SelfUpdateTest : public ::testing::Test {
 protected:
  test::TempDir work;
  fs::path site = work / "site";
  fs::path exe = work / "app" / "orvandel.exe";
  std::unique_ptr<test::TestServer> server;
  LauncherRelease release;

  void SetUp() override {
    write_bytes(site / "launcher/orvandel-0.6.0.exe", "NEW LAUNCHER");
    write_bytes(exe, "OLD LAUNCHER");
    server = std::make_unique<test::TestServer>(site);
    release = {"0.6.0", "launcher/orvandel-0.6.0.exe", sha256_hex("NEW LAUNCHER")};
  }
  std::string manifest_url() const { return server->url("/orvandel/../manifest.json"); }

  Result<fs::path> update(Busy& b) {
    return update_launcher_at(exe, release, server->url("/manifest.json"), new_job_progress(), busy_ops(b));
  }
};

TEST_F(SelfUpdateTest, ReplacesTheExecutableAndKeepsTheOldOneAside) {
  fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const fs::perms before = fs::status(exe).permissions();
  Busy b;
  auto r = update(b);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), exe);
  EXPECT_EQ(read_bytes(exe), "NEW LAUNCHER");
  EXPECT_EQ(read_bytes(old_exe_names(exe)[0]), "OLD LAUNCHER");
  EXPECT_FALSE(fs::exists(launcher_download_name(exe)));
  EXPECT_FALSE(fs::exists(launcher_download_record(exe)));
  EXPECT_EQ(fs::status(exe).permissions(), before);  // still a program that can be started
}

// Where the system lets a file replace a running executable, the download takes its name by
// one rename: nothing is moved aside and nothing is left beside it.
TEST_F(SelfUpdateTest, OneRenameWhereTheSystemAllowsIt) {
  Busy b;
  SelfUpdateOps ops = busy_ops(b);
  ops.replace_in_place = true;
  auto r = update_launcher_at(exe, release, server->url("/manifest.json"), new_job_progress(), ops);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(exe), "NEW LAUNCHER");
  EXPECT_EQ(test::sorted_names_in(exe.parent_path()), std::vector<std::string>{"orvandel.exe"});
}

// A copy running under one of the old names updates the launcher under its own name, and
// leaves no "old of the old" behind.
TEST_F(SelfUpdateTest, AnOldCopyUpdatesTheLauncherUnderItsOwnName) {
  for (bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "one rename" : "moved aside first");
    for (const fs::path& running : {old_exe_names(exe)[0], old_exe_names(exe)[4]}) {
      SCOPED_TRACE(path_text(running));
      fs::remove_all(exe.parent_path());
      write_bytes(exe, "OLD LAUNCHER");
      write_bytes(running, "OLDER LAUNCHER");
      Busy b;
      SelfUpdateOps ops = busy_ops(b);
      ops.replace_in_place = in_place;
      auto r = update_launcher_at(running, release, server->url("/manifest.json"), new_job_progress(), ops);
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, exe);
      EXPECT_EQ(read_bytes(exe), "NEW LAUNCHER");
      for (const std::string& name : test::sorted_names_in(exe.parent_path()))
        EXPECT_EQ(name.find(".old.old"), std::string::npos) << name;
    }
  }
}

// Killed before any rename of an update (of the download, of its record, of the launcher moved
// aside), the launcher's name holds a launcher again: at once where the download takes the name
// by one rename, as the system's own way is here on Linux; after the next start of the copy
// moved aside where the running launcher moves first. (A kill is the process ending at once,
// in a copy of this one made for it.)
TEST_F(SelfUpdateTest, KilledAtAnyRenameALauncherIsAtItsName) {
#ifdef _WIN32
  GTEST_SKIP() << "the kill is made in a forked copy of the test; the finish at the next start is tested by the "
                  "launcher itself";
#else
  struct Mode {
    const char* name;
    bool in_place;
    bool next_start;  // the copy moved aside starts before the name is looked at
  };
  const Mode modes[] = {{"the system's own way here", real_self_update_ops().replace_in_place, false},
                        {"moved aside first", false, true}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    auto ops = [&](Busy& b) {
      SelfUpdateOps o = busy_ops(b);
      o.replace_in_place = m.in_place;
      return o;
    };
    int renames = 0;
    platform::watch_tree_steps([&](platform::TreeStep step, const fs::path&) {
      if (step == platform::TreeStep::Rename) ++renames;
    });
    Busy counting;
    const bool updated =
        bool(update_launcher_at(exe, release, server->url("/manifest.json"), new_job_progress(), ops(counting)));
    platform::watch_tree_steps({});
    ASSERT_TRUE(updated);
    ASSERT_GE(renames, 1);
    for (int kill_at = 1; kill_at <= renames; ++kill_at) {
      SCOPED_TRACE("killed at rename " + std::to_string(kill_at));
      fs::remove_all(exe.parent_path());
      write_bytes(exe, "OLD LAUNCHER");
      std::fflush(nullptr);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        int seen = 0;
        platform::watch_tree_steps([&](platform::TreeStep step, const fs::path&) {
          if (step == platform::TreeStep::Rename && ++seen == kill_at) ::_exit(0);
        });
        Busy b;
        (void)update_launcher_at(exe, release, server->url("/manifest.json"), new_job_progress(), ops(b));
        ::_exit(3);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      if (m.next_start) (void)finish_launcher_update(old_exe_names(exe)[0]);
      ASSERT_TRUE(fs::exists(exe));
      EXPECT_TRUE(read_bytes(exe) == "OLD LAUNCHER" || read_bytes(exe) == "NEW LAUNCHER") << read_bytes(exe);
    }
  }
#endif
}

// The next start of any copy finishes an update stopped between its two renames, and only
// that: nothing under the launcher's name, the download there, and the digest its record
// names. A launcher at the name, a download that is not the one recorded, or no record leave
// everything as it is, and the clean-up then removes nothing while the name holds nothing.
TEST(FinishLauncherUpdate, TheVerifiedDownloadTakesTheNameOnlyWhenNothingHasIt) {
  struct Case {
    const char* name;
    bool exe_there;
    std::optional<std::string> record;  // none: no record
    bool finished;
  };
  const std::string download_bytes = "NEW LAUNCHER";
  const Case cases[] = {
      {"stopped between the renames", false, sha256_hex(download_bytes), true},
      {"the launcher is at its name", true, sha256_hex(download_bytes), false},
      {"a download cut short", false, sha256_hex("NEW LAUNCHER AND MORE"), false},
      {"no record of a verified download", false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path exe = dir / "orvandel.exe";
    const fs::path old = old_exe_names(exe)[0];
    write_bytes(old, "OLD LAUNCHER");
    if (c.exe_there) write_bytes(exe, "THE LAUNCHER");
    write_bytes(launcher_download_name(exe), download_bytes);
    if (c.record) write_bytes(launcher_download_record(exe), *c.record);
    const auto before = test::sorted_names_in(dir.path());
    EXPECT_EQ(finish_launcher_update(old), c.finished);
    if (c.finished) {
      EXPECT_EQ(read_bytes(exe), download_bytes);
      EXPECT_EQ(test::sorted_names_in(dir.path()), (std::vector<std::string>{"orvandel.exe", "orvandel.exe.old"}));
      continue;
    }
    EXPECT_EQ(test::sorted_names_in(dir.path()), before);
    if (!c.exe_there) {
      EXPECT_FALSE(cleanup_old_launchers(old));
      EXPECT_EQ(test::sorted_names_in(dir.path()), before);
    }
  }
}

TEST_F(SelfUpdateTest, ABusyFirstOldNameMovesOnToTheSecond) {
  std::vector<fs::path> old = old_exe_names(exe);
  write_bytes(old[0], "older launcher still running");
  write_bytes(old[1], "stale, deletable");
  Busy b;
  b.held.insert(old[0]);
  auto r = update(b);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(old[0]), "older launcher still running");
  EXPECT_EQ(read_bytes(old[1]), "OLD LAUNCHER");
  EXPECT_EQ(read_bytes(exe), "NEW LAUNCHER");
}

TEST_F(SelfUpdateTest, AllNineOldNamesBusyFailsNamingTheNinthAndTheLauncherStillWorks) {
  Busy b;
  for (const fs::path& p : old_exe_names(exe)) {
    write_bytes(p, "busy");
    b.held.insert(p);
  }
  auto r = update(b);
  ASSERT_FALSE(r);
  fs::path ninth = old_exe_names(exe)[8];
  std::string err_text = platform::os_error_text(platform::access_denied_error());
  EXPECT_EQ(r.error(), "Couldn't replace the launcher: " + path_text(ninth) +
                           " is in use by another program, maybe your antivirus checking it (" + err_text +
                           "). Wait a minute and press Update launcher again, or download the launcher again. Your "
                           "current launcher still works.");
  EXPECT_EQ(read_bytes(exe), "OLD LAUNCHER");
  EXPECT_FALSE(fs::exists(launcher_download_name(exe)));
}

TEST_F(SelfUpdateTest, AWrongDigestFailsBeforeAnythingMoves) {
  release.sha256 = sha256_hex("something else");
  Busy b;
  auto r = update(b);
  ASSERT_FALSE(r);
  std::string url = server->url("/launcher/orvandel-0.6.0.exe") + "?v=" + release.sha256.substr(0, 16);
  EXPECT_EQ(r.error(), "Couldn't download the launcher update: " + url + ": checksum mismatch, download corrupted");
  EXPECT_EQ(read_bytes(exe), "OLD LAUNCHER");
  EXPECT_FALSE(fs::exists(old_exe_names(exe)[0]));
}

TEST_F(SelfUpdateTest, ADownloadThatDoesNotEndStopsAtItsBoundAndLeavesNothing) {
  release.url = "_/endless?framing=chunked";
  Busy b;
  SelfUpdateOps ops = busy_ops(b);
  ops.download_limit = 1 << 20;
  auto r = update_launcher_at(exe, release, server->url("/manifest.json"), new_job_progress(), ops);
  ASSERT_FALSE(r);
  std::string url = server->url("/_/endless?framing=chunked") + "&v=" + release.sha256.substr(0, 16);
  EXPECT_EQ(r.error(), "Couldn't download the launcher update: " + url + ": checksum mismatch, download corrupted");
  EXPECT_EQ(read_bytes(exe), "OLD LAUNCHER");
  EXPECT_FALSE(fs::exists(launcher_download_name(exe)));
  EXPECT_EQ(real_self_update_ops().download_limit, LAUNCHER_DOWNLOAD_LIMIT);
}

TEST_F(SelfUpdateTest, ADownloadThatCannotTakeThePlaceIsWaitedOutThenThePlayerIsTold) {
  Busy b;
  b.no_rename_to.insert(exe);  // something grabs the name as soon as it is free
  auto r = update(b);
  ASSERT_FALSE(r);
  // Five attempts for the download, then the old launcher is put back by a copy.
  EXPECT_EQ(b.sleeps.size(), 8u);
  EXPECT_EQ(read_bytes(exe), "OLD LAUNCHER");
  EXPECT_NE(r.error().find(path_text(launcher_download_name(exe)) + " is in use by another program"), std::string::npos)
      << r.error();
  EXPECT_NE(r.error().find("Your current launcher still works."), std::string::npos);
  EXPECT_FALSE(fs::exists(launcher_download_name(exe)));
}

TEST_F(SelfUpdateTest, WhenTheOldLauncherCannotBePutBackThePlayerIsToldWhereItIs) {
  Busy b;
  b.no_rename_to.insert(exe);
  b.failing_copies = 1;
  auto r = update(b);
  ASSERT_FALSE(r);
  fs::path old = old_exe_names(exe)[0];
  EXPECT_EQ(read_bytes(old), "OLD LAUNCHER");
  std::string tail = " Your launcher was left as " + path_text(old) +
                     ": rename it back to orvandel.exe if that "
                     "file is missing.";
  ASSERT_GE(r.error().size(), tail.size());
  EXPECT_EQ(r.error().substr(r.error().size() - tail.size()), tail);
}

// A link planted under each name the update and the clean-up make, rename or remove beside the
// launcher, to a file or a folder elsewhere: the link is replaced or removed as a name, and what
// it leads to keeps its bytes.
TEST_F(SelfUpdateTest, ALinkUnderAFixedNameReachesNothingOutside) {
  enum Run { UPDATE, UPDATE_PUT_BACK_BY_COPY, CLEANUP, WRITE_TEST };
  enum When { BEFORE, ONCE_THE_LAUNCHER_MOVED_ASIDE };
  struct Case {
    const char* name;
    fs::path at;
    bool to_folder;
    Run run;
    When when;
  };
  const std::vector<fs::path> old = old_exe_names(exe);
  const fs::path probe = exe.parent_path() / (".orvandel-write-test-" + std::to_string(platform::current_pid()));
  fs::path copy_tmp = exe;
  copy_tmp += platform::COPY_SUFFIX;
  const Case cases[] = {
      {"the download's name, to a file", launcher_download_name(exe), false, UPDATE, BEFORE},
      {"the download's name, to a folder", launcher_download_name(exe), true, UPDATE, BEFORE},
      {"the first old name, to a file", old[0], false, UPDATE, BEFORE},
      {"the first old name, to a folder", old[0], true, UPDATE, BEFORE},
      {"the launcher's own name once it is free, to a file", exe, false, UPDATE_PUT_BACK_BY_COPY,
       ONCE_THE_LAUNCHER_MOVED_ASIDE},
      {"the put-back copy's temporary name, to a file", copy_tmp, false, UPDATE_PUT_BACK_BY_COPY, BEFORE},
      {"an old name at the clean-up, to a folder", old[3], true, CLEANUP, BEFORE},
      {"an old name at the clean-up, to a file", old[0], false, CLEANUP, BEFORE},
      {"the write test's probe, to a file", probe, false, WRITE_TEST, BEFORE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir elsewhere;
    const test::Outside outside(elsewhere.path());
    for (const fs::path& p : old) fs::remove(p);
    write_bytes(exe, "OLD LAUNCHER");
    Busy b;
    if (c.when == BEFORE) {
      if (std::error_code ec = outside.plant(c.at, c.to_folder)) GTEST_SKIP() << "no links here: " << ec.message();
    } else {
      b.after_rename = [&](const fs::path& from) {
        if (from == exe) {
          ASSERT_FALSE(outside.plant(c.at, c.to_folder));
        }
      };
    }
    if (c.run == UPDATE_PUT_BACK_BY_COPY) b.no_rename_to.insert(exe);
    if (c.run == UPDATE || c.run == UPDATE_PUT_BACK_BY_COPY) {
      auto r = update(b);
      EXPECT_EQ(bool(r), c.run == UPDATE) << (r ? "" : r.error());
      EXPECT_EQ(read_bytes(exe), c.run == UPDATE ? "NEW LAUNCHER" : "OLD LAUNCHER");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(exe)));
    } else if (c.run == CLEANUP) {
      EXPECT_TRUE(cleanup_old_launchers(exe));
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.at)));
    } else {
      EXPECT_TRUE(folder_write_test(exe.parent_path()));
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.at)));
    }
    EXPECT_TRUE(outside.untouched());
    std::error_code ec;
    fs::remove(c.at, ec);
  }
}

TEST(LauncherReplaceError, Texts) {
  fs::path exe = fs::path("C:") / "Games" / "orvandel.exe";
  LauncherReplaceFailure busy{exe, platform::access_denied_error(), std::nullopt};
  EXPECT_EQ(launcher_replace_error(exe, busy, {"Editor (process 4)", "Viewer (process 5)"}, true),
            "Couldn't replace the launcher: " + path_text(exe) +
                " is in use by Editor (process 4) and Viewer (process 5). Close it, then press Update launcher "
                "again. Your current launcher still works.");
  LauncherReplaceFailure other{exe, std::make_error_code(std::errc::no_space_on_device), std::nullopt};
  EXPECT_EQ(launcher_replace_error(exe, other, {}, true),
            "Couldn't replace the launcher (" + path_text(exe) + "): " + platform::os_error_text(other.error) +
                ". Download the launcher again. Your current launcher still works.");
  EXPECT_EQ(launcher_replace_error(exe, busy, {}, false),
            "Couldn't update the launcher: the folder " + path_text(exe.parent_path()) +
                " isn't writable (it may be in Program Files, protected by Controlled Folder Access, or read-only). "
                "Move the launcher folder somewhere like Documents, or download the launcher again. Your current "
                "launcher still works.");
}

TEST(CleanupOldLaunchers, DeletesOldNamesAndStaleDownloadsOnly) {
  test::TempDir dir;
  fs::path exe = dir / "orvandel.exe";
  write_bytes(exe, "current");
  std::vector<fs::path> old = old_exe_names(exe);
  write_bytes(old[0], "a");
  write_bytes(old[4], "b");
  fs::path download = launcher_download_name(exe);
  write_bytes(download, "young");
  std::uint64_t now = platform::system_time_now();
  const std::uint64_t minute = 600000000ULL;
  Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(dir.path());
  ASSERT_TRUE(folder);
  const fs::path download_name = download.filename();
  ASSERT_FALSE(folder->set_write_time(download_name, now - 9 * minute));
  EXPECT_FALSE(cleanup_old_launchers(exe));  // a download of 9 minutes may still be written
  EXPECT_FALSE(fs::exists(old[0]));
  EXPECT_FALSE(fs::exists(old[4]));
  EXPECT_TRUE(fs::exists(download));

  ASSERT_FALSE(folder->set_write_time(download_name, now - 11 * minute));
  EXPECT_TRUE(cleanup_old_launchers(exe));
  EXPECT_FALSE(fs::exists(download));
  EXPECT_TRUE(fs::exists(exe));

  write_bytes(download, "from the future");
  ASSERT_FALSE(folder->set_write_time(download_name, now + 60 * minute));
  EXPECT_TRUE(cleanup_old_launchers(exe));
  EXPECT_FALSE(fs::exists(download));
}

TEST(CleanupOldLaunchers, TheThreadStopsAfterThreeTries) {
  test::TempDir dir;
  fs::path exe = dir / "orvandel.exe";
  fs::path download = launcher_download_name(exe);
  write_bytes(download, "young");
  auto start = std::chrono::steady_clock::now();
  cleanup_old_exe_thread(exe,
                         {std::chrono::milliseconds(10), std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(fs::exists(download));
}

TEST(FolderWriteTest, CreatesAndRemovesItsProbe) {
  test::TempDir dir;
  EXPECT_TRUE(folder_write_test(dir.path()));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_FALSE(folder_write_test(dir / "missing-folder"));
}

// A link left under the probe's name is replaced by the probe, so what it led to keeps its bytes.
TEST(FolderWriteTest, ALinkUnderTheProbesNameIsNotWrittenThrough) {
  test::TempDir dir;
  test::TempDir other;
  write_bytes(other / "kept.txt", "keep");
  fs::create_hard_link(other / "kept.txt", dir / (".orvandel-write-test-" + std::to_string(platform::current_pid())));
  EXPECT_TRUE(folder_write_test(dir.path()));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_EQ(read_bytes(other / "kept.txt"), "keep");
}

}  // namespace
}  // namespace orv

#include "install/relocate_plan.h"

#include <gtest/gtest.h>

#include "install/relocate_fixture.h"
#include "install/uninstall.h"

namespace orv {
namespace {

using test::MoveWorld;
using test::write_bytes;

using RelocatePlan = MoveWorld;

TEST_F(RelocatePlan, TargetOfAChosenFolder) {
  const fs::path empty = tmp / "empty";
  fs::create_directories(empty);
  const fs::path other = tmp / "Games";
  write_bytes(other / "something.txt", "x");
  const fs::path installed = tmp / "installed";
  write_bytes(installed / ".orvandel" / "state.json", "{}");
  write_bytes(launcher_dir / "readme.txt", "x");

  EXPECT_EQ(relocation_target(empty, launcher_dir), empty);
  EXPECT_EQ(relocation_target(tmp / "missing", launcher_dir), tmp / "missing");
  EXPECT_EQ(relocation_target(installed, launcher_dir), installed);
  EXPECT_EQ(relocation_target(launcher_dir, launcher_dir), launcher_dir);
  EXPECT_EQ(relocation_target(other, launcher_dir), other / "Orvandel");
  // What an interrupted copy left in an empty folder does not make it a folder of the
  // player's: the same move goes there again.
  write_bytes(empty / MOVE_STAGING_NAME / "mod" / "a.dll", "half a copy");
  EXPECT_EQ(relocation_target(empty, launcher_dir), empty);
}

TEST_F(RelocatePlan, EntriesFromTheFixedNamesAndTheState) {
  InstallState s;
  s.components["core"].files = {{"mod/a.dll", ""}, {"./natives\\b.ini", ""}};
  s.components["extra"].files = {{"C:/x", ""}, {"..\\..\\x", ""}, {"", ""}};
  s.profile = "orvandel.me3";
  std::error_code ec;
  for (const char* name : {"mod", "natives", ".orvandel", "C:", "x"}) fs::create_directories(install / name, ec);
  for (const char* name : {"natives.new", "orvandel.me3", "orvandel.me3.new", "notes.txt"})
    write_bytes(install / name, "");
  // Candidates: the fixed five, mod, natives and orvandel.me3 with their .new twins. "C:/x"
  // and "..\..\x" are paths join_inside refuses, so they name nothing, even where a
  // folder of a name in them exists. Only existing names stay.
  EXPECT_EQ(
      install_entries(install, s, std::nullopt),
      (std::vector<std::string>{".orvandel", "mod", "natives", "natives.new", "orvandel.me3", "orvandel.me3.new"}));
}

// A profile or a recorded path that climbs out of the install claims nothing in it: the
// uninstall and the move, which take these entries, never touch the player's folder of the
// name that follows the "..".
TEST_F(RelocatePlan, APathThatLeavesTheInstallClaimsNothing) {
  fs::create_directories(install / "player-stuff");
  write_bytes(install / "player-stuff" / "x.me3", "mine");
  for (const char* outside : {"../player-stuff", "/player-stuff", "..\\player-stuff\\x.me3", "./../player-stuff/x"}) {
    SCOPED_TRACE(outside);
    InstallState s;
    s.profile = outside;
    s.components["core"].files = {{outside, ""}};
    EXPECT_EQ(install_entries(install, s, std::nullopt), std::vector<std::string>{});
    EXPECT_EQ(uninstall_entries(install, s, std::nullopt), std::vector<std::string>{});
  }
}

TEST_F(RelocatePlan, TheRunningLauncherIsNeverAnEntry) {
  InstallState s;
  s.components["core"].files = {{"Orvandel.exe", ""}, {"orvandel.EXE.old", ""}, {"mod/a", ""}};
  write_bytes(install / "Orvandel.exe", "");
  write_bytes(install / "orvandel.EXE.old", "");
  fs::create_directories(install / "mod");
  EXPECT_EQ(install_entries(install, s, install / "ORVANDEL.exe"), (std::vector<std::string>{"mod"}));
  EXPECT_EQ(install_entries(install, s, std::nullopt),
            (std::vector<std::string>{"mod", "Orvandel.exe", "orvandel.EXE.old"}));
}

TEST_F(RelocatePlan, ALauncherWithoutExtensionKeepsTheProfile) {
  InstallState s;
  s.profile = "orvandel.me3";
  s.components["core"].files = {{"orvandel.old", ""}, {"orvandel.exe.download", ""}};
  for (const char* name : {"orvandel", "orvandel.me3", "orvandel.old", "orvandel.exe.download"})
    write_bytes(install / name, "");
  EXPECT_EQ(install_entries(install, s, install / "orvandel"), (std::vector<std::string>{"orvandel.me3"}));
}

// On Windows a name is the entry the system reads it as: "save-backups." and its short
// name are save-backups, "orvandel.exe " is the running launcher. Elsewhere names are
// taken as they stand.
TEST_F(RelocatePlan, EntriesInTheFormTheSystemReadsThem) {
  InstallState s;
  s.components["core"].files = {{"save-backups./x", ""}, {"mod. /a", ""}, {"Orvandel.exe ", ""}, {"SAVE~W3X/y", ""}};
  fs::create_directories(install / "save-backups");
  fs::create_directories(install / "mod");
  write_bytes(install / "Orvandel.exe", "");
  // Elsewhere the other spellings name nothing that exists.
  EXPECT_EQ(install_entries(install, s, install / "Orvandel.exe"), (std::vector<std::string>{"mod", "save-backups"}));
  EXPECT_EQ(uninstall_entries(install, s, install / "Orvandel.exe"), (std::vector<std::string>{"mod"}));
}

// A name the file system cannot hold (its .new twin one byte too long) does not exist.
TEST_F(RelocatePlan, ANameTooLongForTheSystemDoesNotExist) {
  InstallState s;
  const std::string longest(253, 'n');
  s.components["core"].files = {{longest, ""}};
  write_bytes(install / longest, "x");
  fs::create_directories(install / ".orvandel");
  EXPECT_EQ(install_entries(install, s, std::nullopt), (std::vector<std::string>{".orvandel", longest}));
}

TEST_F(RelocatePlan, NamesDifferingOnlyInCaseCollapse) {
  InstallState s;
  s.components["core"].files = {{"MOD/a", ""}};
  fs::create_directories(install / "mod");
  fs::create_directories(install / "MOD");  // two folders where the file system tells case apart
  EXPECT_EQ(install_entries(install, s, std::nullopt), (std::vector<std::string>{"mod"}));
}

TEST_F(RelocatePlan, TargetChecks) {
  const std::vector<std::string> entries{"mod", "natives"};
  struct Case {
    fs::path target;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"relative/place", "Pick a full folder path."},
      {install, "That is already the install location."},
      {install / "mod" / "deeper", "The new folder can't be inside the install's mod folder."},
      {install / "natives", "The new folder can't be inside the install's natives folder."},
      {install.parent_path(), std::nullopt},
      {install / "elsewhere", std::nullopt},  // inside the install, but in none of its entries
      {tmp / "new", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(check_relocation_target(install, c.target, entries), c.error) << c.target;
  // The install folder as the target's own mod child.
  EXPECT_EQ(check_relocation_target(tmp / "a" / "mod" / "b", tmp / "a", entries),
            "The new folder can't be inside the install's mod folder.");
}

// A target inside an entry is refused however it is spelled: through "..", a link, a bind
// mount, and on Windows a trailing dot, a short name or a drive letter mapped onto a folder.
TEST_F(RelocatePlan, TargetChecksDecideOnWhereTheNamesLead) {
  make_install();
  const std::vector<std::string> entries = install_entries(install, state, exe);
  const std::string in_mod = "The new folder can't be inside the install's mod folder.";
  std::vector<std::pair<fs::path, std::string>> cases = {
      {install / "screens" / ".." / "mod" / "x", in_mod},
      {install / "natives" / ".." / "mod" / "x", in_mod},
      // Through mod and out again: once mod has moved, that spelling leads nowhere.
      {install / "mod" / "sub" / ".." / ".." / "x", in_mod},
      // ".." after a folder that does not exist: Windows takes it from the text, elsewhere
      // the system cannot reach the folder at all.
      {install / "screens" / ".." / "x", test::windows_build()
                                             ? std::string()
                                             : "The folder " + path_text(install / "screens" / ".." / "x") +
                                                   " can't be reached: \"..\" follows a folder that doesn't exist."},
      {install / "mod" / "..", "That is already the install location."},
  };
  std::error_code ec;
  fs::create_directory_symlink(install / "mod", tmp / "link-to-mod", ec);
  if (!ec) {
    cases.push_back({tmp / "link-to-mod" / "x", in_mod});
    // Into mod through the link and out again: the system takes ".." from where the link
    // leads (Windows from the text, which leaves the link out).
    cases.push_back({tmp / "link-to-mod" / ".." / "x", test::windows_build() ? std::string() : in_mod});
  }
  test::BindMount bound(install / "mod", tmp / "bound");
  if (bound) cases.push_back({tmp / "bound" / "x", in_mod});
  if (test::windows_build()) {
    cases.push_back({install / "mod." / "x", in_mod});
    cases.push_back({install / "SAVE~W3X" / "x", "The new folder can't be inside the install's save-backups folder."});
  }
  test::MappedDrive drive(install);
  if (drive) cases.push_back({drive.path() / "mod" / "x", in_mod});
  for (const auto& [target, error] : cases)
    EXPECT_EQ(check_relocation_target(install, target, entries).value_or(""), error) << target;
}

TEST_F(RelocatePlan, ListsTheTreeWithoutDownloadLeftovers) {
  make_install();
  write_bytes(install / ".orvandel" / "downloads" / "y", "leftover");
  write_bytes(install / ".orvandel" / "other" / "z", "kept");
  const MovePlan plan = plan_relocation(install, tmp / "new", state, exe);
  EXPECT_EQ(plan.entries, (std::vector<std::string>{".orvandel", "mod", "natives", "orvandel.me3", "save-backups"}));
  std::vector<std::string> files;
  for (const PlannedFile& f : plan.files) files.push_back(f.path.generic_string());
  EXPECT_EQ(files, (std::vector<std::string>{".orvandel/other/z", ".orvandel/state.json", "mod/a.dll", "mod/sub/c.txt",
                                             "natives/b.ini", "orvandel.me3", "save-backups/old.sl2"}));
  std::vector<std::string> folders;
  for (const fs::path& f : plan.folders) folders.push_back(f.generic_string());
  EXPECT_EQ(folders,
            (std::vector<std::string>{".orvandel", ".orvandel/other", "mod", "mod/sub", "natives", "save-backups"}));
  std::uint64_t total = 0;
  for (const PlannedFile& f : plan.files) total += fs::file_size(install / f.path);
  EXPECT_EQ(plan.total_bytes, total);
  EXPECT_FALSE(plan.error);
  EXPECT_TRUE(plan.same_volume);
  EXPECT_TRUE(plan.free_known);
  EXPECT_GT(plan.free_bytes, 0u);
  EXPECT_EQ(install_size(install, plan.entries), total);
}

TEST_F(RelocatePlan, NamesAlreadyInTheTargetAreRefusedInEntryOrder) {
  make_install();
  const fs::path target = tmp / "new";
  fs::create_directories(target / "natives");
  write_bytes(target / "mod", "a file of that name");
  EXPECT_EQ(plan_relocation(install, target, state, exe).error, path_text(target) + " already has mod, natives.");
}

TEST_F(RelocatePlan, ALinkIsListedAsAFileAndNeverEntered) {
  make_install();
  write_bytes(tmp / "outside" / "canary.txt", "canary");
  std::error_code ec;
  fs::create_directory_symlink(tmp / "outside", install / "mod" / "link", ec);
  if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
  const MovePlan plan = plan_relocation(install, tmp / "new", state, exe);
  bool listed = false;
  for (const PlannedFile& f : plan.files) {
    EXPECT_EQ(f.path.generic_string().find("canary"), std::string::npos);
    listed |= f.path.generic_string() == "mod/link";
  }
  EXPECT_TRUE(listed);
}

TEST_F(RelocatePlan, VolumesAndFreeSpaceOfATargetNotMadeYet) {
  EXPECT_EQ(nearest_existing_ancestor(tmp / "a" / "b" / "c"), tmp.path());
  EXPECT_EQ(nearest_existing_ancestor(tmp.path()), tmp.path());
  EXPECT_EQ(volume_of(tmp / "a" / "b"), volume_of(tmp.path()));
  EXPECT_TRUE(volume_of(tmp.path()));
  EXPECT_FALSE(nearest_existing_ancestor("relative-nowhere/x"));
  make_install();
  const MovePlan nowhere = plan_relocation(install, "relative-nowhere/x", state, exe);
  EXPECT_FALSE(nowhere.free_known);
  EXPECT_FALSE(nowhere.same_volume);
  EXPECT_EQ(nowhere.error, "Pick a full folder path.");
}

TEST_F(RelocatePlan, AnotherVolumeIsNotTheSame) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no second volume here";
  make_install();
  test::TempDir dummy;  // keeps the temporary folder's name unique
  const fs::path other = fs::path("/dev/shm") / ("orvandel-plan-" + dummy.path().filename().string());
  const MovePlan plan = plan_relocation(install, other, state, exe);
  EXPECT_FALSE(plan.same_volume);
  EXPECT_TRUE(plan.free_known);
}

TEST_F(RelocatePlan, PreviewForTheDialog) {
  make_install();
  const fs::path chosen = tmp / "Games";
  write_bytes(chosen / "other.txt", "x");
  Manifest m;
  m.components.resize(2);
  m.components[0].files = {{"a", 100, "", false}, {"b", 20, "", false}};
  m.components[1].files = {{"c", 3, "", false}};
  RelocatePrompt p = preview_relocation(install, launcher_dir, chosen, state, exe, m);
  EXPECT_EQ(p.plan.target, chosen / "Orvandel");
  EXPECT_TRUE(p.release_known);
  EXPECT_EQ(p.release_bytes, 123u);
  EXPECT_FALSE(p.target_error);
  // A clash is the plan's error; starting fresh only looks at the target itself.
  fs::create_directories(chosen / "Orvandel" / "mod");
  p = preview_relocation(install, launcher_dir, chosen, state, exe, std::nullopt);
  EXPECT_TRUE(p.plan.error);
  EXPECT_FALSE(p.target_error);
  EXPECT_FALSE(p.release_known);
  EXPECT_EQ(p.release_bytes, 0u);
}

}  // namespace
}  // namespace orv

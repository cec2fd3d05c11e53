#include "install/relocate_plan.h"

#include <gtest/gtest.h>

#include "install/relocate_fixture.h"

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
}

TEST_F(RelocatePlan, EntriesFromTheFixedNamesAndTheState) {
  InstallState s;
  s.components["core"].files = {{"mod/a.dll", ""}, {"./natives\\b.ini", ""}};
  s.components["extra"].files = {{"C:/x", ""}, {"..\\..\\x", ""}, {"", ""}};
  s.profile = "orvandel.me3";
  std::error_code ec;
  for (const char* name : {"mod", "natives", ".orvandel", "C:", "x"}) fs::create_directories(install / name, ec);
  for (const char* name : {"natives.new", "orvandel.me3", "orvandel.me3.new", "notes.txt"}) write_bytes(install / name, "");
  // Candidates: the fixed five, mod, natives, orvandel.me3, x (what is left of ..\..\x)
  // with their .new twins, and "C:", which join_inside refuses, so it never counts even
  // where a folder of that name can exist. Only existing names stay.
  EXPECT_EQ(install_entries(install, s, std::nullopt),
            (std::vector<std::string>{".orvandel", "mod", "natives", "natives.new", "orvandel.me3",
                                      "orvandel.me3.new", "x"}));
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

TEST_F(RelocatePlan, ListsTheTreeWithoutDownloadLeftovers) {
  make_install();
  write_bytes(install / ".orvandel" / "downloads" / "y", "leftover");
  write_bytes(install / ".orvandel" / "other" / "z", "kept");
  const MovePlan plan = plan_relocation(install, tmp / "new", state, exe);
  EXPECT_EQ(plan.entries,
            (std::vector<std::string>{".orvandel", "mod", "natives", "orvandel.me3", "save-backups"}));
  std::vector<std::string> files;
  for (const PlannedFile& f : plan.files) files.push_back(f.path.generic_string());
  EXPECT_EQ(files, (std::vector<std::string>{".orvandel/other/z", ".orvandel/state.json", "mod/a.dll",
                                             "mod/sub/c.txt", "natives/b.ini", "orvandel.me3",
                                             "save-backups/old.sl2"}));
  std::vector<std::string> folders;
  for (const fs::path& f : plan.folders) folders.push_back(f.generic_string());
  EXPECT_EQ(folders, (std::vector<std::string>{".orvandel", ".orvandel/other", "mod", "mod/sub", "natives",
                                               "save-backups"}));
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

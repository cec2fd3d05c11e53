#include "ui/models/action_model.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "support/temp_dir.h"

namespace orv {

namespace {

ProgressSnapshot progress(std::optional<std::string> label, std::uint64_t done = 0, std::uint64_t total = 0) {
  return ProgressSnapshot{std::move(label), "", done, total};
}

}  // namespace

TEST(ActionModel, JobCaptionFromLabel) {
  struct Case {
    std::optional<std::string> label;
    const char* caption;
  };
  const Case cases[] = {
      {"Looking for updates", "CHECKING"},  {"Looking at the install", "CHECKING"},
      {"Checking files", "CHECKING"},       {"Moving install", "MOVING"},
      {"Copying install", "MOVING"},        {"Verifying copy", "MOVING"},
      {"Removing Orvandel", "REMOVING"},    {"Downloading Mod Engine 3", "INSTALLING"},
      {"Updating launcher", "UPDATING"},    {"Unpacking", "UPDATING"},
      {"Downloading Orvandel", "UPDATING"}, {"Installing Skin Overhaul", "UPDATING"},
      {std::nullopt, "UPDATING"},           {"", "UPDATING"},
  };
  for (const Case& c : cases) EXPECT_EQ(job_caption(c.label), c.caption) << c.label.value_or("(none)");
}

TEST(ActionModel, LeftColumnPicksTheFirstThatApplies) {
  ActionInputs in;
  EXPECT_EQ(pick_left_column(in), LeftColumn::Hint);
  in.check_error = "host not found";
  EXPECT_EQ(pick_left_column(in), LeftColumn::Offline);
  in.has_drive_warning = true;
  EXPECT_EQ(pick_left_column(in), LeftColumn::DriveWarning);
  in.has_status = true;  // a note hides the drive warning until it is cleared
  EXPECT_EQ(pick_left_column(in), LeftColumn::Status);
  in.progress = progress("Downloading Orvandel", 1, 2);
  EXPECT_EQ(pick_left_column(in), LeftColumn::Progress);
  EXPECT_EQ(offline_text("host not found"), "Offline mode \xE2\x80\x94 host not found");
}

TEST(ActionModel, ProgressLine) {
  EXPECT_EQ(progress_line_text(progress("Looking for updates")), "Looking for updates");
  EXPECT_EQ(progress_line_text(progress("Downloading Orvandel", 6'100'000, 14'300'000)),
            "Downloading Orvandel   6.1 MB / 14.3 MB");
}

TEST(ActionModel, PrimaryButtonRows) {
  using P = std::pair<std::uint64_t, std::uint64_t>;
  struct Case {
    const char* name;
    ActionInputs in;
    PrimaryButton expected;
  };
  ActionInputs busy_check;
  busy_check.busy = true;
  busy_check.progress = progress("Looking for updates");
  ActionInputs busy_half = busy_check;
  busy_half.progress = progress("Downloading Orvandel", 512, 1024);
  ActionInputs busy_over = busy_check;
  busy_over.progress = progress("Downloading Orvandel", 3000, 1024);
  ActionInputs busy_nolabel;
  busy_nolabel.busy = true;
  busy_nolabel.progress = progress(std::nullopt, 5, 10);

  ActionInputs install;
  install.manifest_version = "0.0.51";
  install.pending = P{4, 1'751'000'000};
  ActionInputs install_nothing_pending;
  install_nothing_pending.manifest_version = "0.0.51";

  ActionInputs update;
  update.manifest_version = "0.0.51";
  update.core_installed = true;
  update.pending = P{4, 14'300'000};
  update.installed_release = "0.0.50";

  ActionInputs ready = update;
  ready.pending = P{0, 0};
  ready.profile_exists = true;
  ActionInputs no_profile = ready;
  no_profile.profile_exists = false;
  ActionInputs demo_no_profile = no_profile;
  demo_no_profile.demo = true;

  ActionInputs offline;
  offline.core_installed = true;
  offline.installed_release = "0.0.50";
  offline.check_error = "host not found";
  offline.profile_exists = true;
  ActionInputs offline_install = offline;  // no manifest: INSTALL never applies
  offline_install.core_installed = false;
  offline_install.installed_release.reset();

  const Case cases[] = {
      {"checking", busy_check, {"CHECKING", "Please wait", false, PrimaryAction::None}},
      {"half", busy_half, {"UPDATING", "50%", false, PrimaryAction::None}},
      {"overrun", busy_over, {"UPDATING", "292%", false, PrimaryAction::None}},
      {"no label", busy_nolabel, {"UPDATING", "Please wait", false, PrimaryAction::None}},
      {"install", install, {"INSTALL", "1.75 GB download", true, PrimaryAction::InstallOrUpdate}},
      {"install 0", install_nothing_pending, {"INSTALL", "0 B download", true, PrimaryAction::InstallOrUpdate}},
      {"update", update, {"UPDATE", "to 0.0.51  \xC2\xB7  14.3 MB", true, PrimaryAction::InstallOrUpdate}},
      {"ready", ready, {"PLAY", "Orvandel 0.0.51", true, PrimaryAction::Play}},
      {"no profile", no_profile, {"PLAY", "Mod not installed", false, PrimaryAction::None}},
      {"demo", demo_no_profile, {"PLAY", "Orvandel 0.0.51", true, PrimaryAction::Play}},
      {"offline", offline, {"PLAY", "0.0.50  \xC2\xB7  offline", true, PrimaryAction::Play}},
      {"offline nothing", offline_install, {"PLAY", "Orvandel", true, PrimaryAction::Play}},
  };
  for (const Case& c : cases) EXPECT_EQ(primary_button(c.in), c.expected) << c.name;
}

TEST(ActionModel, ProgressBarFill) {
  EXPECT_FLOAT_EQ(progress_fraction(512, 1024), 0.5f);
  EXPECT_FLOAT_EQ(progress_fraction(3000, 1024), 1.0f);
  EXPECT_FLOAT_EQ(progress_fraction(5, 0), 0.0f);
}

TEST(ActionModel, SweepEntersAndLeavesTheTrack) {
  const float L = 24, R = 608;  // track width 584; one sweep is 1/0.6 s
  auto at = [&](double phase) { return sweep_segment(L, R, phase / 0.6); };
  auto start = at(0.0);
  EXPECT_FLOAT_EQ(start.first, L);
  EXPECT_FLOAT_EQ(start.second, L);  // still entirely left of the track
  auto entering = at(60.0 / 704.0);
  EXPECT_FLOAT_EQ(entering.first, L);
  EXPECT_NEAR(entering.second, L + 60, 1e-3);
  auto middle = at(0.5);
  EXPECT_NEAR(middle.first, L + 232, 1e-3);
  EXPECT_NEAR(middle.second - middle.first, 120, 1e-3);
  auto leaving = at(0.95);
  EXPECT_NEAR(leaving.second, R, 1e-3);
  EXPECT_LT(leaving.first, R);
  EXPECT_NEAR(at(1.5).first, middle.first, 1e-2);  // the next sweep repeats
}

TEST(ActionModel, MoveStartFolder) {
  test::TempDir dir;
  const std::string local = path_text(dir.path());
  auto fine = [](const std::filesystem::path&) { return true; };
  auto warns = [](const std::filesystem::path&) { return false; };
  EXPECT_FALSE(move_start_folder(std::nullopt, fine));
  EXPECT_FALSE(move_start_folder(local, fine));  // no Programs folder yet
  std::filesystem::create_directories(dir.path() / "Programs");
  EXPECT_EQ(move_start_folder(local, fine), dir.path() / "Programs");
  EXPECT_FALSE(move_start_folder(local, warns));  // a risky drive is not offered
}

}  // namespace orv

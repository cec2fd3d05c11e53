// The application object built without a window: a real toolkit context and the theme's
// fonts; the whole frame runs, nothing is rendered.
#include "ui/app.h"

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>
#include <imgui.h>

#include "base/utf8.h"
#include "core/demo.h"
#include "support/temp_dir.h"
#include "ui/action_area.h"
#include "ui/theme/widgets.h"

namespace orv::ui {
namespace {

class App : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
  }
  void TearDown() override {
    app.reset();
    ImGui::DestroyContext();
  }

  void open(std::vector<std::string> args, std::optional<std::string> demo_state = "ready") {
    LauncherConfig config;
    config.install_dir = "/nonexistent/orvandel-app-test";
    std::optional<DemoData> demo;
    if (demo_state) demo = build_demo_data(*demo_state);
    args.insert(args.begin(), "orvandel");
    app = std::make_unique<LauncherApp>(ctx, config, std::move(demo), std::nullopt, args);
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  }

  void frame() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1040, 620);
    io.DeltaTime = 1.f / 24.f;
    ImGui::NewFrame();
    ctx.begin_frame();
    app->update(ctx);
    ImGui::Render();
  }

  GuiContext ctx{nullptr};
  std::unique_ptr<LauncherApp> app;
};

TEST_F(App, DemoRecordReplacesTheRealState) {
  open({"--demo", "downloading"}, "downloading");
  EXPECT_TRUE(app->demo);
  ASSERT_TRUE(app->manifest);
  EXPECT_EQ(app->manifest->version, "0.0.51");
  const ProgressSnapshot p = app->background.progress->snapshot();
  EXPECT_EQ(p.label, "Downloading Orvandel");
  EXPECT_EQ(p.done, 6'100'000u);
  EXPECT_EQ(p.total, 14'300'000u);
  EXPECT_TRUE(app->is_busy());  // in demo mode: while the progress record has a label
  EXPECT_TRUE(app->check.last);
  ASSERT_TRUE(app->seed_pool);
  EXPECT_EQ(app->seed_pool->size(), 4u);
  frame();
  frame();
}

TEST_F(App, LockedDemoOpensTheFilesInUseDialog) {
  open({}, "locked");
  ASSERT_TRUE(app->dialogs.lockers_prompt);
  ASSERT_EQ(app->dialogs.lockers_prompt->files.processes.size(), 1u);
  EXPECT_EQ(app->dialogs.lockers_prompt->files.processes[0].pid, 18244u);
  EXPECT_FALSE(app->dialogs.lockers_prompt->verify);
  EXPECT_FALSE(app->is_busy());
  ASSERT_TRUE(app->status);
  EXPECT_EQ(app->status->colour, note_colour::error);
}

TEST_F(App, StartPageAndDemoSeeds) {
  open({"--tab", "news", "--demo-seeds", "Caligo and LORDS OF CINDER"});
  EXPECT_EQ(app->pages.tab, Tab::News);
  // Every sample seed the words do not name is switched off, in pool order.
  EXPECT_EQ(app->state.seeds_off, (std::vector<std::uint8_t>{9, 5}));
  frame();
}

TEST_F(App, OldDemoSeedsLeaveNoSeedTable) {
  open({"--demo-seeds", "old"});
  EXPECT_FALSE(app->seed_pool);
  EXPECT_TRUE(app->state.seeds_off.empty());
}

TEST_F(App, PreviewDialogs) {
  open({"--show-steam-prompt", "starting", "--show-me3-prompt", "failed"});
  ASSERT_TRUE(app->dialogs.steam_prompt.state);
  EXPECT_EQ(app->dialogs.steam_prompt.state->kind, SteamStateKind::Starting);
  EXPECT_TRUE(std::isinf(app->dialogs.steam_prompt.last_probe));  // never re-checked
  ASSERT_TRUE(app->dialogs.me3_prompt);
  EXPECT_EQ(app->dialogs.me3_prompt->failure, "checksum mismatch, download corrupted");
  EXPECT_FALSE(app->dialogs.me3_prompt->version);
  frame();
  EXPECT_EQ(app->dialogs.steam_prompt.state->kind, SteamStateKind::Starting);
}

TEST_F(App, SteamPreviewWords) {
  open({"--show-steam-prompt", "refused"});
  ASSERT_TRUE(app->dialogs.steam_prompt.state);
  EXPECT_EQ(app->dialogs.steam_prompt.state->kind, SteamStateKind::NotRunning);
  EXPECT_TRUE(app->dialogs.steam_prompt.me3_unreachable);
  EXPECT_FALSE(app->dialogs.steam_prompt.starting_steam);
}

TEST_F(App, CrashReportsSentAreAnnouncedOnlyWithoutANote) {
  open({}, "ready");
  app->background.crash_upload_result.set(Result<std::uint32_t>(2u));
  frame();
  ASSERT_TRUE(app->status);
  EXPECT_EQ(app->status->text, "Sent 2 crash reports. Thank you!");
  app->status = StatusNote{"busy", note_colour::neutral};
  app->background.crash_upload_result.set(Result<std::uint32_t>(1u));
  frame();
  EXPECT_EQ(app->status->text, "busy");
  EXPECT_FALSE(app->background.crash_upload_result.get());  // taken all the same
}

TEST_F(App, RepaintTimingFollowsTheFocus) {
  open({});
  frame();
  EXPECT_DOUBLE_EQ(ctx.repaint_after(), 0.041);  // no focus reported: as if focused
}

TEST_F(App, ProfileAndModSaveName) {
  open({});
  test::TempDir dir;
  app->config.install_dir = dir.path();
  ASSERT_TRUE(app->manifest);
  EXPECT_EQ(app->me3_profile_path(), dir.path() / "orvandel.me3");  // the manifest's name first
  EXPECT_EQ(app->mod_save_name(), "NR0000.orv");                    // no profile file yet
  std::ofstream(dir.path() / "orvandel.me3") << "profileVersion = \"v1\"\nsavefile = \"NR0001.orv\"\n";
  EXPECT_EQ(app->mod_save_name(), "NR0001.orv");
  app->manifest->profile = "../outside.me3";
  EXPECT_FALSE(app->me3_profile_path());
  app->manifest->profile.clear();
  app->state.profile = "own.me3";
  EXPECT_EQ(app->me3_profile_path(), dir.path() / "own.me3");
  app->state.profile.reset();
  EXPECT_FALSE(app->me3_profile_path());
}

TEST_F(App, PlayIsReadyOnlyWithTheProfilePlayStartsWith) {
  open({});
  test::TempDir dir;
  app->config.install_dir = dir.path() / "install";
  fs::create_directories(app->config.install_dir);
  app->demo = false;  // the real decision, on the demo's manifest
  ASSERT_TRUE(app->manifest);
  std::ofstream(dir.path() / "escape.me3") << "savefile = \"NR0000.orv\"\n";  // one level above the install
  app->manifest->profile = "../escape.me3";
  EXPECT_FALSE(app->me3_profile_path());
  EXPECT_FALSE(action_inputs(*app, std::nullopt).profile_exists);
  app->manifest->profile = "orvandel.me3";
  EXPECT_FALSE(action_inputs(*app, std::nullopt).profile_exists);
  std::ofstream(app->config.install_dir / "orvandel.me3") << "savefile = \"NR0000.orv\"\n";
  EXPECT_TRUE(action_inputs(*app, std::nullopt).profile_exists);
  // Without a name in the manifest, the install state's profile is the one PLAY uses.
  app->manifest->profile.clear();
  app->state.profile = "orvandel.me3";
  EXPECT_TRUE(action_inputs(*app, std::nullopt).profile_exists);
  app->demo = true;
}

// Runs frames of 1/24 s as the window does, handing over a small picture whenever one is
// asked for; stops when the window is told to close. Gives the number of frames drawn.
int run_until_closed(LauncherApp& app, GuiContext& ctx, int max_frames) {
  for (int i = 1; i <= max_frames; ++i) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1040, 620);
    io.DeltaTime = 1.f / 24.f;
    ImGui::NewFrame();
    ctx.begin_frame();
    app.update(ctx);
    ImGui::Render();
    if (ctx.close_requested()) return i;
    if (ctx.screenshot_wanted()) ctx.deliver_screenshot(RgbaImage{2, 2, std::vector<std::uint8_t>(16, 200)});
  }
  return -1;
}

TEST_F(App, ScreenshotFileAfterThirtyFramesAndTwoSeconds) {
  test::TempDir dir;
  LauncherConfig config;
  config.install_dir = dir.path();
  const std::string file = path_text(dir.path() / "shot.png");
  app =
      std::make_unique<LauncherApp>(ctx, config, build_demo_data("ready"), file, std::vector<std::string>{"orvandel"});
  const int frames = run_until_closed(*app, ctx, 200);
  // Asked for once the clock passed 2 s (frame 48 at 24 frames a second), written a frame later.
  EXPECT_GE(frames, 49);
  EXPECT_LE(frames, 50);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "shot.png"));
  EXPECT_EQ(app->screenshots.taken, 1u);
}

TEST_F(App, ScreenshotFolderGetsFortyEightFrames) {
  test::TempDir dir;
  LauncherConfig config;
  config.install_dir = dir.path();
  const std::string folder = path_text(dir.path() / "frames") + "/";
  app = std::make_unique<LauncherApp>(ctx, config, build_demo_data("ready"), folder,
                                      std::vector<std::string>{"orvandel"});
  ASSERT_GT(run_until_closed(*app, ctx, 400), 0);
  EXPECT_EQ(app->screenshots.taken, 48u);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "frames" / "frame_000.png"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "frames" / "frame_047.png"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "frames" / "frame_048.png"));
}

TEST_F(App, LaunchOutcomeIsTakenOnTheNextFrame) {
  open({});
  GameSession pending;
  app->game.session = pending;
  app->game.close_after_launch = true;
  frame();
  EXPECT_TRUE(app->game.session);  // nothing reported yet
  pending.set(GameSessionState{GameOutcomeKind::GameStarted, {}, 3});
  frame();
  EXPECT_FALSE(app->game.session);
  EXPECT_FALSE(app->game.close_after_launch);
  EXPECT_TRUE(ctx.close_requested());  // close on launch
}

TEST_F(App, ModEngineEndingFirstIsExplained) {
  open({});
  GameSession s;
  s.set(GameSessionState{GameOutcomeKind::Me3Exited, "Error: profile not found\n", 1});
  app->game.session = s;
  app->game.close_after_launch = true;
  frame();
  EXPECT_FALSE(app->game.session);
  EXPECT_FALSE(app->game.close_after_launch);
  EXPECT_FALSE(ctx.close_requested());
  ASSERT_TRUE(app->status);
  EXPECT_EQ(app->status->colour, note_colour::error);
  EXPECT_NE(app->status->text.find("profile not found"), std::string::npos) << app->status->text;
}

TEST_F(App, DialogLookIsAFixedWidthModal) {
  open({});
  for (int i = 0; i < 2; ++i) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1040, 620);
    io.DeltaTime = 1.f / 24.f;
    ImGui::NewFrame();
    ctx.begin_frame();
    app->update(ctx);
    ASSERT_TRUE(begin_dialog("Sample dialog", 420.f));
    dialog_title("Title");
    dialog_body("Body text that wraps inside the dialog's fixed content width.");
    const float width = ImGui::GetWindowWidth();
    EXPECT_FLOAT_EQ(width, 420.f + 2 * ImGui::GetStyle().WindowPadding.x);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.y, 6.f);
    end_dialog();
    close_dialogs_from(1);
    ImGui::Render();
  }
  // A frame that no longer shows it closes it.
  ImGui::NewFrame();
  EXPECT_TRUE(ImGui::IsPopupOpen("Sample dialog"));
  close_dialogs_from(0);
  EXPECT_FALSE(ImGui::IsPopupOpen("Sample dialog"));
  ImGui::EndFrame();
}

}  // namespace
}  // namespace orv::ui
